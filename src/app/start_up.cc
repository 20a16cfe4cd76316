// The start-up sequence of the main window.
#include <QApplication>
#include <QHeaderView>
#include <QIcon>

#include "app/appearance.h"
#include "app/error_report.h"
#include "app/main_window.h"
#include "app/product.h"
#include "sys/path_helpers.h"

namespace halcyra {

void Form1::Form_Load() {
  TrappedProcedure proc(labels::kFormLoad, prompts());
  proc.Step(100, [&] { ApplySkin(*this); });
  proc.Step(102, [&] {
    setWindowTitle(product::kProductName);
    setWindowIcon(QIcon(QStringLiteral(":/halcyra/app-icon.ico")));
    application_title_ = product::MakeApplicationTitle(product::kProductName);
  });
  // The custom hand pointer is loaded only when its file lies in the program's folder.
  const QString cursor_path = app_dir_ + QStringLiteral("/HAND-M.CUR");
  if (proc.Test(104, [&] { return FileExists(cursor_path); })) {
    proc.Step(106, [&] { LoadHandPointer(*this, cursor_path); });
  }
  proc.Step(108, [&] {
    if (VisitWebSiteAtRandom) VisitWebSiteAtRandom();
  });
  proc.Step(108, [&] {
    if (settings().Read(QStringLiteral("Snapshot"), QString()).isEmpty() && StoreSampleList) {
      StoreSampleList();
    }
  });
  proc.Step(126, [&] {
    if (settings().Read(QStringLiteral("Snapshot"), QString()).isEmpty() && StoreSampleList) {
      StoreSampleList();
    }
  });
  proc.Step(128, [&] { ListView1->setHeaderLabels({QStringLiteral("TIFF File(s)")}); });
  // 7000 twips give 466 pixels, since 7000 / 15 rounds down.
  proc.Step(130, [&] { ListView1->header()->resizeSection(0, Twips(7000)); });
  // Without a stored value, the output folder defaults to the desktop, pictures or home folder.
  proc.Step(132,
            [&] { SetText1(settings().Read(QStringLiteral("Text1"), DefaultOutputFolder())); });
  // A stored text that is not a number, or lies outside the slider's range, raises. The default
  // "85" sets 85.
  proc.Step(134,
            [&] { SetSlider1(ToInteger32(settings().Read(QStringLiteral("Slider1"), "85"))); });
  // Runs after the slider is set, so the title shows the restored value, for example 85%.
  proc.Step(136, [&] {
    Frame2->setTitle(QStringLiteral("Output JPG image quality: ") +
                     QString::number(Slider1->value()) + QStringLiteral("%"));
  });
  // Option2 is restored after Option1. When both are stored True, checking Option2 unchecks
  // Option1, and Frame1 ends up disabled.
  proc.Step(138, [&] { SetOption(Option1, ToBoolean(settings().Read("Option1", "1"))); });
  proc.Step(140, [&] { SetOption(Option2, ToBoolean(settings().Read("Option2", "0"))); });
  if (proc.Test(142, [&] { return Option1->isChecked(); })) {
    proc.Step(144, [&] { Frame1->setEnabled(true); });
  } else {
    proc.Step(146, [&] { Frame1->setEnabled(false); });
  }
}

}  // namespace halcyra
