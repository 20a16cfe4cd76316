// The window's composition: every control with its caption, place, size, font and tab order.
#include <QFont>
#include <QHeaderView>

#include "app/main_window.h"

namespace halcyra {
namespace {

// Every font in the window is bold Arial. Only the size varies: 11.25 points for buttons and 9
// points for the window and the list.
QFont ArialBold(double points) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(points);
  font.setBold(true);
  return font;
}

template <typename Control>
Control* Place(Control* control, int left, int top, int width, int height) {
  // Each coordinate passes through Twips before setGeometry, so every number in this file is in
  // that unit. A control inside a frame is placed relative to that frame.
  control->setGeometry(Twips(left), Twips(top), Twips(width), Twips(height));
  return control;
}

PushButton* MakeButton(const QString& caption, QWidget* parent, int left, int top, int width,
                       int height) {
  auto* button = Place(new PushButton(caption, parent), left, top, width, height);
  button->setFont(ArialBold(11.25));
  // Tracking sends move events even with no button held, so mouseMoved fires on a plain hover.
  button->setMouseTracking(true);
  // With auto-default off, Return is left to PushButton's own key handling.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

void Form1::CreateControls() {
  // The size is fixed and the title bar has no maximise button, because every control sits at an
  // absolute place and nothing would stretch.
  setFixedSize(Twips(8040), Twips(8145));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(ArialBold(9));
  // Auto-fill together with the white Window role paints the bare window white instead of the
  // style's colour.
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setMouseTracking(true);

  PushButton7 = MakeButton(QStringLiteral("Help"), this, 120, 120, 7800, 405);
  ListView1 = Place(new ListView(this), 120, 630, 7800, 2535);
  ListView1->setFont(ArialBold(9));
  ListView1->setToolTip(QStringLiteral(
      "Drag and drop files here. Double-click item to remove it. Move | line to right and out "
      "of window to reveal full names."));
  PushButton1 = MakeButton(QStringLiteral("Add TIFF File(s)"), this, 120, 3250, 3840, 405);
  PushButton3 =
      MakeButton(QStringLiteral("Add All TIFF File(s) In Folder"), this, 4080, 3250, 3840, 405);
  PushButton4 = MakeButton(QStringLiteral("Clear List"), this, 120, 3760, 3840, 405);
  PushButton5 =
      MakeButton(QStringLiteral("Load Sample/Example Files"), this, 4080, 3760, 3840, 405);

  Frame2 = Place(new QGroupBox(QStringLiteral("JPG Image Quality"), this), 120, 4230, 7800, 885);
  Slider1 = Place(new QSlider(Qt::Horizontal, Frame2), 120, 240, 7560, 540);
  // Quality runs from 1 to 100 and starts at 85. A tick marks every 5 values, and a page step also
  // moves 5, for example 85 to 90.
  Slider1->setRange(1, 100);
  Slider1->setSingleStep(1);
  Slider1->setPageStep(5);
  Slider1->setTickPosition(QSlider::TicksBelow);
  Slider1->setTickInterval(5);
  Slider1->setValue(85);

  Frame3 = Place(new QGroupBox(QStringLiteral("Save Option"), this), 120, 5170, 7800, 1815);
  Option1 = Place(new OptionButton(QStringLiteral("Save results to this folder:"), Frame3), 240,
                  300, 2655, 285);
  // OptionButton is not auto-exclusive, so only this line decides the starting choice; Option2
  // starts off.
  Option1->setChecked(true);
  // Frame1 is an untitled box inside Frame3. It holds the folder field and its browse button,
  // whose places are relative to it.
  Frame1 = Place(new QGroupBox(Frame3), 480, 510, 6840, 810);
  Text1 = Place(new QLineEdit(Frame1), 240, 300, 5670, 345);
  PushButton6 = MakeButton(QStringLiteral("..."), Frame1, 6000, 300, 600, 345);
  Option2 =
      Place(new OptionButton(QStringLiteral("Save results in folder of original file"), Frame3),
            240, 1410, 4935, 285);
  // Beside the second option, so every other control keeps its place.
  PushButton8 = MakeButton(QStringLiteral("Options..."), Frame3, 5520, 1380, 2040, 345);

  PushButton2 = MakeButton(QStringLiteral("Start Converting"), this, 120, 7110, 7800, 405);
  ProgressBar1 = Place(new ProgressBar(this), 120, 7630, 7800, 405);
  // SetText doubles any percent sign, so this caption shows exactly as written.
  ProgressBar1->SetText(QStringLiteral("Progress Bar"));

  // Without auto-fill and the Window role, these five would show the style's colours. ApplySkin
  // later repaints the same five with the button colour.
  for (QWidget* surface :
       {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Frame2), static_cast<QWidget*>(Frame3),
        static_cast<QWidget*>(Option1), static_cast<QWidget*>(Option2)}) {
    surface->setAutoFillBackground(true);
    // Buttons fill with the button colour by default; these show the window's white.
    surface->setBackgroundRole(QPalette::Window);
    surface->setPalette(white);
  }

  // Names for screen readers; buttons and options are named by their captions already.
  ListView1->setAccessibleName(QStringLiteral("TIFF files to convert"));
  PushButton6->setAccessibleName(QStringLiteral("Choose output folder"));
  Frame2->setAccessibleName(QStringLiteral("JPG image quality"));
  Slider1->setAccessibleName(QStringLiteral("JPG image quality"));
  Frame3->setAccessibleName(QStringLiteral("Save option"));
  Frame1->setAccessibleName(QStringLiteral("Output folder"));
  Text1->setAccessibleName(QStringLiteral("Output folder"));
  ProgressBar1->setAccessibleName(QStringLiteral("Progress"));

  // The keyboard walks the controls in their tab order; frames and the bar take no focus.
  QWidget* order[] = {ListView1,   PushButton1, PushButton3, PushButton2, PushButton7,
                      PushButton4, PushButton5, Slider1,     Option1,     Option2,
                      PushButton6, Text1,       PushButton8};
  // Each call links one control to the next, so Tab walks the array in order. The 13 controls give
  // 12 links, and controls left out of the array take no part in this order.
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

}  // namespace halcyra
