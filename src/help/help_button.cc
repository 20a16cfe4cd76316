#include "help/help_button.h"

#include <chrono>
#include <memory>
#include <random>

#include "app/error_report.h"
#include "app/main_window.h"
#include "app/product.h"

namespace halcyra {

void PushButton7_Click(Form1& form) {
  TrappedProcedure proc(labels::kPushButton7, form.prompts());
  proc.Step(100, [&] {
    form.prompts().MessageBox(
        QStringLiteral("Make sure TIFF files are TIFF files and, for example, not JPG files with "
                       "a TIFF file extension."),
        kOkOnly, form.ApplicationTitle());
  });
}

DrawNumber ClockSeededDraw() {
  auto generator = std::make_shared<std::mt19937>(static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  return [generator] { return std::uniform_int_distribution<int>(1, 100)(*generator); };
}

void VisitWebSiteAtRandom(Form1& form, const DrawNumber& draw) {
  if (draw() == 7) form.shell().OpenInDesktop(QUrl(product::kWebSite));
}

}  // namespace halcyra
