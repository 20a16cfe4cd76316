#include "app/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>

#include "app/appearance.h"
#include "app/desktop_shell_services.h"
#include "sys/do_events.h"
#include "sys/runtime_error.h"
#include "sys/separator.h"

// The icon lives in a static library, whose resources are registered by hand.
static void InitAppResources() { Q_INIT_RESOURCE(app); }

namespace halcyra {

Form1::Form1(const Form1Services& services) {
  InitAppResources();
  if (services.prompts == nullptr) own_prompts_ = std::make_unique<QtPrompts>(this);
  if (services.shell == nullptr) own_shell_ = std::make_unique<DesktopShellServices>();
  if (services.settings == nullptr) own_settings_ = std::make_unique<SettingsStore>();
  prompts_ = services.prompts != nullptr ? services.prompts : own_prompts_.get();
  shell_ = services.shell != nullptr ? services.shell : own_shell_.get();
  settings_ = services.settings != nullptr ? services.settings : own_settings_.get();
  app_dir_ = services.app_dir.isEmpty()
                 ? QDir::toNativeSeparators(QCoreApplication::applicationDirPath())
                 : services.app_dir;
  desktop_folder_ = services.desktop_folder;

  // Every setting is already written. A long action sees the request at its next step and
  // unwinds (removing its files); the event loops then end and so does the program.
  EndProgram = [] {
    RequestEnd();
    QCoreApplication::quit();
  };

  CreateControls();
  ConnectControlEvents();
}

Form1::~Form1() = default;

void Form1::ConnectControlEvents() {
  connect(Text1, &QLineEdit::textChanged, this, &Form1::Text1Changed);
  connect(Slider1, &QSlider::valueChanged, this, &Form1::Slider1Changed);
  connect(Option1, &QAbstractButton::toggled, this, [this](bool on) {
    if (!on) return;
    Option2->setChecked(false);
    emit Option1Clicked();
  });
  connect(Option2, &QAbstractButton::toggled, this, [this](bool on) {
    if (!on) return;
    Option1->setChecked(false);
    emit Option2Clicked();
  });
  for (PushButton* button : {PushButton1, PushButton2, PushButton3, PushButton4, PushButton5,
                             PushButton6, PushButton7}) {
    connect(button, &PushButton::mouseMoved, this, [this] { HoverRule(*this, kCustomPointer); });
  }
  for (QWidget* surface : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Frame2),
                           static_cast<QWidget*>(Frame3), static_cast<QWidget*>(Option1),
                           static_cast<QWidget*>(Option2), static_cast<QWidget*>(Text1)}) {
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
  }
}

// The window's own surface, where no control lies; moves over the push buttons stop there.
void Form1::mouseMoveEvent(QMouseEvent* event) {
  HoverRule(*this, kDefaultPointer);
  QWidget::mouseMoveEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) HoverRule(*this, kDefaultPointer);
  return QWidget::eventFilter(watched, event);
}

void Form1::SetMousePointer(int value) {
  mouse_pointer_ = value;
  if (value == kHourglass) {
    setCursor(Qt::WaitCursor);
  } else if (value == kCustomPointer && custom_pointer_) {
    setCursor(*custom_pointer_);
  } else {
    unsetCursor();
  }
}

namespace {

// A folder as the program's paths hold it: the system's separator (Qt's standard paths use "/"),
// one at the end.
QString NativeFolder(const QString& path) { return WithSeparator(QDir::toNativeSeparators(path)); }

}  // namespace

QString Form1::GetDesktopFolder() const {
  const QString desktop = desktop_folder_.isEmpty()
                              ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                              : desktop_folder_;
  if (desktop.isEmpty()) throw RuntimeError(kInvalidProcedureCall);
  return NativeFolder(desktop);
}

QString Form1::DefaultOutputFolder() const {
  const QString desktop = GetDesktopFolder();
  if (QFileInfo(desktop).isDir()) return desktop;
  // Many systems make no desktop folder; a first conversion into it would fail.
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return NativeFolder(pictures);
  return NativeFolder(QDir::homePath());
}

// The restore raises the click and change events only for a real change, as a user's change
// would: an option already on is not clicked again, an equal value changes nothing.
void Form1::SetOption(OptionButton* option, bool on) { option->setChecked(on); }

void Form1::SetText1(const QString& text) { Text1->setText(text); }

void Form1::SetSlider1(int value) {
  if (value < Slider1->minimum() || value > Slider1->maximum()) {
    throw RuntimeError(kInvalidPropertyValue);
  }
  Slider1->setValue(value);
}

void Form1::showEvent(QShowEvent* event) {
  if (!shown_before_) {
    shown_before_ = true;
    if (const QScreen* screen = this->screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QWidget::showEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
  event->accept();
  emit unloading();
  if (EndProgram) EndProgram();
}

}  // namespace halcyra
