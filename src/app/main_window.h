#pragma once

#include <QCursor>
#include <QGroupBox>
#include <QLineEdit>
#include <QSlider>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/controls.h"
#include "app/prompts.h"
#include "app/settings_store.h"
#include "sys/shell_services.h"

class QTreeWidgetItem;

namespace halcyra {

// Mouse pointer values of the window.
enum MousePointerValue : int { kDefaultPointer = 0, kHourglass = 11, kCustomPointer = 99 };

// What the window works with; tests pass doubles and an isolated settings file.
struct Form1Services {
  Prompts* prompts = nullptr;         // null: real dialogs owned by the window
  ShellServices* shell = nullptr;     // null: the desktop
  SettingsStore* settings = nullptr;  // null: the user's store
  QString app_dir;                    // empty: the program's own folder
  QString desktop_folder;             // empty: the user's desktop
};

// The one main window: its controls, its state, and the start-up sequence. The handlers of the
// controls live with the action they belong to and are connected by the program's wiring.
class Form1 : public QWidget {
  Q_OBJECT
 public:
  explicit Form1(const Form1Services& services = {});
  ~Form1() override;

  // The start-up sequence; runs once before the window is first shown.
  void Form_Load();

  // Steps of the start-up sequence that belong to other actions.
  std::function<void()> VisitWebSiteAtRandom;
  std::function<void()> StoreSampleList;
  // What closing the window does to the program; replaced in tests.
  std::function<void()> EndProgram;

  Prompts& prompts() { return *prompts_; }
  ShellServices& shell() { return *shell_; }
  SettingsStore& settings() { return *settings_; }
  const QString& AppDir() const { return app_dir_; }
  const QString& ApplicationTitle() const { return application_title_; }
  QString GetDesktopFolder() const;
  // The output folder of a first run: the desktop, or where the desktop folder does not exist,
  // the pictures folder, else the home folder; with a trailing separator.
  QString DefaultOutputFolder() const;

  int MousePointer() const { return mouse_pointer_; }
  void SetMousePointer(int value);
  bool HasCustomPointer() const { return custom_pointer_.has_value(); }
  void SetCustomPointer(const QCursor& cursor) { custom_pointer_ = cursor; }

  // Long actions (conversion, folder scan) mark their run so that a close ends the program.
  class LongAction {
   public:
    explicit LongAction(Form1& form) : form_(form) { ++form_.long_actions_; }
    ~LongAction() { --form_.long_actions_; }
    LongAction(const LongAction&) = delete;
    LongAction& operator=(const LongAction&) = delete;

   private:
    Form1& form_;
  };
  bool InLongAction() const { return long_actions_ > 0; }

  // Controls, by their names.
  PushButton* PushButton1;
  PushButton* PushButton2;
  PushButton* PushButton3;
  PushButton* PushButton4;
  PushButton* PushButton5;
  PushButton* PushButton6;
  PushButton* PushButton7;
  PushButton* PushButton8;  // Options...
  ListView* ListView1;
  QGroupBox* Frame1;
  QGroupBox* Frame2;
  QGroupBox* Frame3;
  QSlider* Slider1;
  OptionButton* Option1;
  OptionButton* Option2;
  QLineEdit* Text1;
  ProgressBar* ProgressBar1;

  // State shared by the handlers.
  bool ConversionRunning = false;
  bool ListButtonDown = false;
  QTreeWidgetItem* DragItem = nullptr;
  QTreeWidgetItem* HoverItem = nullptr;

 signals:
  // Emitted when the window is closed, before the program ends: running tools are stopped.
  void unloading();
  // The change and click events of the output controls, as a user's change raises them.
  void Option1Clicked();
  void Option2Clicked();
  void Text1Changed();
  void Slider1Changed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void ConnectControlEvents();
  void SetOption(OptionButton* option, bool on);
  void SetText1(const QString& text);
  void SetSlider1(int value);

  std::unique_ptr<Prompts> own_prompts_;
  std::unique_ptr<ShellServices> own_shell_;
  std::unique_ptr<SettingsStore> own_settings_;
  Prompts* prompts_;
  ShellServices* shell_;
  SettingsStore* settings_;
  QString app_dir_;
  QString desktop_folder_;
  QString application_title_;
  int mouse_pointer_ = kDefaultPointer;
  std::optional<QCursor> custom_pointer_;
  int long_actions_ = 0;
  bool shown_before_ = false;
};

// 15 twips make one device-independent pixel.
constexpr int Twips(int twips) { return twips / 15; }

}  // namespace halcyra
