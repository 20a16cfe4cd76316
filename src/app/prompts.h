#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace halcyra {

// Message box styles: buttons plus icon, as the callers pass them.
enum MessageStyle : int {
  kOkOnly = 0,
  kYesNo = 4,
  kExclamation = 48,
};

enum class Answer { kOk, kYes, kNo };

// What the open-file dialog is set up with before it opens.
struct OpenFileDialogSetup {
  QString title;
  QString filter;  // e.g. "TIFF Files (*.tif*)"
};

// Every modal prompt of the program goes through here, so tests can script the answers.
class Prompts {
 public:
  virtual ~Prompts() = default;
  virtual Answer MessageBox(const QString& text, int style, const QString& title) = 0;
  // The typed answer, or "" when the user cancels.
  virtual QString InputBox(const QString& prompt, const QString& title,
                           const QString& default_text) = 0;
  // The dialog's selection in its joined form (one path, or the folder and the names separated
  // by NUL characters), "" on cancel. Raises RuntimeError 20476 when the selection is too long.
  virtual QString OpenFiles(const OpenFileDialogSetup& setup) = 0;
  // A folder path, or "" on cancel.
  virtual QString BrowseForFolder(const QString& title, const QString& initial_folder) = 0;
  // The final box of a run: `text` (its first line "Done." or how the run was stopped, then what
  // went wrong), `summary` (what was done) after that first line, and an Open Folder button
  // beside OK. True when the user chose Open Folder. Without a window: `text`, answered OK.
  virtual bool ResultBox(const QString& text, const QString& /*summary*/, const QString& title) {
    MessageBox(text, kOkOnly, title);
    return false;
  }
};

// The result box's text as shown: the first line of `text`, `summary`, and the rest of `text`.
QString ResultBoxText(const QString& text, const QString& summary);

// The room the open-file dialog has for its joined selection.
inline constexpr int kMaxFileSize = 30000;

// Joins the dialog's chosen paths into the dialog's one-text form: a single path as it is;
// several as their deepest common folder followed by each one's path relative to it (a plain
// name when all share one folder), all separated by NUL. Raises
// RuntimeError 20476 when the joined text is longer than kMaxFileSize.
QString JoinDialogSelection(const QStringList& paths);

// The real dialogs, modal to `owner`.
class QtPrompts : public Prompts {
 public:
  explicit QtPrompts(QWidget* owner) : owner_(owner) {}
  Answer MessageBox(const QString& text, int style, const QString& title) override;
  QString InputBox(const QString& prompt, const QString& title,
                   const QString& default_text) override;
  QString OpenFiles(const OpenFileDialogSetup& setup) override;
  QString BrowseForFolder(const QString& title, const QString& initial_folder) override;
  bool ResultBox(const QString& text, const QString& summary, const QString& title) override;

 private:
  QWidget* owner_;
};

}  // namespace halcyra
