/*
 * Handles the Help button's hint and the start-up's chance visit to the product web site.
 * ClockSeed reads the system clock, SeededDraw turns a seed into a draw from 1 to 100, and
 * VisitWebSiteAtRandom opens the site only when that draw gives 7.
 */
#include "help/help_button.h"

#include <chrono>
#include <memory>
#include <random>

#include "app/error_report.h"
#include "app/main_window.h"
#include "app/product.h"
#include "sys/runtime_error.h"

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

std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

DrawNumber SeededDraw(std::uint64_t seed) {
  auto generator = std::make_shared<std::mt19937_64>(seed);
  // The generator sits behind a shared pointer, so each call of the returned draw advances the
  // same state instead of starting again from the seed, and every copy of the draw shares that
  // state.
  return [generator] { return std::uniform_int_distribution<int>(1, 100)(*generator); };
}

DrawNumber ClockSeededDraw() { return SeededDraw(ClockSeed()); }

void VisitWebSiteAtRandom(Form1& form, const DrawNumber& draw) {
  if (draw() != 7) return;
  // A launch that fails is the start-up's failure, reported like any of its steps.
  if (!form.shell().OpenInDesktop(QUrl(product::kWebSite))) throw RuntimeError(kFileNotFound);
}

}  // namespace halcyra
