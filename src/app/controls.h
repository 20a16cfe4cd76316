#pragma once

#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace halcyra {

// A push button that also reports every mouse move over it (for the hover pointer).
class PushButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;
 signals:
  void mouseMoved();

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  // Enter and Return press a focused button, as Space does.
  void keyPressEvent(QKeyEvent* event) override;
};

// An option button of a group whose exclusivity the window keeps itself, so that both buttons
// can be off (as an edited settings file may leave them). Clicking an option that is on leaves
// it on.
class OptionButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit OptionButton(const QString& text, QWidget* parent);

 protected:
  void nextCheckState() override;
};

// A bar with a 0..100 value (a real number) and a text drawn inside it.
class ProgressBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit ProgressBar(QWidget* parent);
  void SetValue(double value);
  double Value() const { return value_; }
  void SetText(const QString& text);
  QString Text() const { return format(); }

 private:
  double value_ = 0;
};

// The file list: report view with one column, and the mouse, key and drop events the list's
// handlers need.
class ListView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit ListView(QWidget* parent);
  ~ListView() override;

 signals:
  void mouseDown();
  // The position in the list's own coordinates and on the screen.
  void mouseMoved(QPoint position, QPoint global_position);
  void mouseUp();
  // A double-click anywhere in the list, on a row or not.
  void dblClick();
  void keyDown(int key, Qt::KeyboardModifiers modifiers);
  void dragOver(QDragMoveEvent* event);
  void dropped(QDropEvent* event);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The number of rows.
int RowCount(const ListView& list);
// The text of row `position`, counted from 1.
QString RowText(const ListView& list, int position);
// Where row `position` lies below the folder it was found in when that folder was added, ending
// in a separator; "" for a row added by itself or found in the added folder itself.
QString RowSubFolder(const ListView& list, int position);
// The item data role that holds it.
inline constexpr int kSubFolderRole = Qt::UserRole;

// What became of a row's input in the last run, shown as a small mark with the reason in its
// tooltip until the list changes or a new run starts.
enum class RowOutcome { kConverted, kWarned, kSkipped, kFailed };
// The item data role that holds the outcome's words ("failed: not a TIFF file").
inline constexpr int kOutcomeRole = Qt::UserRole + 1;
void SetRowOutcome(ListView& list, int position, RowOutcome outcome, const QString& words);
// Takes every row's mark away.
void ClearRowOutcomes(ListView& list);

}  // namespace halcyra
