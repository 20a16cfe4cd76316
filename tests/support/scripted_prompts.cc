/*
 * Answers the program's prompts from queues the test fills in advance, and records each prompt as
 * it comes. Every method first appends a PromptRecord, then takes the front of its own queue. When
 * that queue is empty, it returns a default that declines or cancels. Tests then read the records,
 * filtered by kind through Of or by error title through ErrorReports.
 */
#include "support/scripted_prompts.h"

namespace halcyra::test {

Answer ScriptedPrompts::MessageBox(const QString& text, int style, const QString& title) {
  records.push_back({PromptRecord::kMessage, text, style, title, {}, {}, false});
  // Runs after recording and before the answer is chosen, so the callback sees the new record.
  if (on_message) on_message(records.back());
  // An empty queue answers No to yes/no styles and OK to any other.
  if (answers.empty()) return (style & 7) == kYesNo ? Answer::kNo : Answer::kOk;
  const Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

bool ScriptedPrompts::ResultBox(const QString& text, const QString& summary, const QString& title) {
  // Stored as a message with the OK-only style and the final flag set. The default answer is not
  // to open the folder.
  records.push_back({PromptRecord::kMessage, text, kOkOnly, title, {}, summary, true});
  if (on_message) on_message(records.back());
  if (open_folder.empty()) return false;
  const bool open = open_folder.front();
  open_folder.pop_front();
  return open;
}

QString ScriptedPrompts::InputBox(const QString& prompt, const QString& title,
                                  const QString& default_text) {
  records.push_back({PromptRecord::kInput, prompt, 0, title, default_text, {}, false});
  if (inputs.empty()) return {};
  const QString answer = inputs.front();
  inputs.pop_front();
  return answer;
}

QString ScriptedPrompts::OpenFiles(const OpenFileDialogSetup& setup) {
  records.push_back(
      {PromptRecord::kOpenFiles, setup.title, 0, setup.title, setup.filter, {}, false});
  if (file_selections.empty()) return {};
  const auto selection = file_selections.front();
  file_selections.pop_front();
  // Each selection is a callable run only when the dialog is reached, so its result can depend on
  // the state at that moment.
  return selection();
}

QString ScriptedPrompts::BrowseForFolder(const QString& title, const QString& initial_folder) {
  records.push_back({PromptRecord::kFolder, title, 0, title, initial_folder, {}, false});
  if (folders.empty()) return {};
  const QString folder = folders.front();
  folders.pop_front();
  return folder;
}

std::vector<PromptRecord> ScriptedPrompts::Of(PromptRecord::Kind kind) const {
  std::vector<PromptRecord> result;
  for (const PromptRecord& record : records) {
    if (record.kind == kind) result.push_back(record);
  }
  return result;
}

std::vector<PromptRecord> ScriptedPrompts::ErrorReports() const {
  std::vector<PromptRecord> result;
  for (const PromptRecord& record : Of(PromptRecord::kMessage)) {
    // Picks out message records by exact title.
    if (record.title == QLatin1String("Application Error")) result.push_back(record);
  }
  return result;
}

}  // namespace halcyra::test
