#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "app/prompts.h"

namespace halcyra::test {

// One prompt the program showed.
struct PromptRecord {
  enum Kind { kMessage, kInput, kOpenFiles, kFolder } kind;
  QString text;   // message or prompt text; the dialog title for file and folder prompts
  int style = 0;  // message box style
  QString title;
  QString default_text;  // input box default; folder picker's initial folder
  QString summary;       // a result box's summary
  bool result_box = false;
};

// Answers prompts from queues and records every prompt; an empty queue answers OK or cancels.
class ScriptedPrompts : public Prompts {
 public:
  Answer MessageBox(const QString& text, int style, const QString& title) override;
  QString InputBox(const QString& prompt, const QString& title,
                   const QString& default_text) override;
  QString OpenFiles(const OpenFileDialogSetup& setup) override;
  QString BrowseForFolder(const QString& title, const QString& initial_folder) override;
  // Recorded as a message box with its summary; answered from `open_folder`, else OK.
  bool ResultBox(const QString& text, const QString& summary, const QString& title) override;

  std::deque<Answer> answers;
  std::deque<QString> inputs;
  // Each entry returns the dialog's joined selection or raises, as the real dialog does.
  std::deque<std::function<QString()>> file_selections;
  std::deque<QString> folders;
  // Whether each result box is answered Open Folder.
  std::deque<bool> open_folder;
  // Runs while a message box is "open", e.g. to act on the window in the middle of an action.
  std::function<void(const PromptRecord&)> on_message;

  std::vector<PromptRecord> records;
  // The records of one kind.
  std::vector<PromptRecord> Of(PromptRecord::Kind kind) const;
  // Message boxes titled "Application Error".
  std::vector<PromptRecord> ErrorReports() const;
};

}  // namespace halcyra::test
