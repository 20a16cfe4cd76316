#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <functional>

#include "convert/job_report.h"
#include "sys/shell_open.h"

namespace halcyra {

class Form1;
class TrappedProcedure;

// The Start Converting job of one window. It lives as a child of the window, so the window's
// close can stop the tool that is running.
class ConversionJob : public QObject {
  Q_OBJECT
 public:
  explicit ConversionJob(Form1& form);

  // The job of `form`, made on first use.
  static ConversionJob& Of(Form1& form);

  // Runs one whole job; returns when the final box has been closed.
  void PushButton2_Click();

  // Where the tools' bytes come from (the embedded programs); tests plant others.
  std::function<QByteArray(const QString& tool)> load_tool;
  // A tool run still going after this long is killed.
  std::chrono::milliseconds tool_time_limit{std::chrono::minutes(10)};

 private:
  struct Input;
  // A numbered line of the job; after the window has closed every line ends the job instead.
  bool Step(TrappedProcedure& proc, int line, const std::function<void()>& step);
  bool Test(TrappedProcedure& proc, int line, const std::function<bool()>& test);
  void Message(const QString& text);
  void ConvertInput(TrappedProcedure& proc, int i, Input& in);
  void ConvertPages(TrappedProcedure& proc, Input& in);
  // One tool run through its script, on the seven lines given; true when it finished its work.
  bool RunTool(TrappedProcedure& proc, const std::array<int, 7>& lines, const QString& tool,
               const QString& script, const std::function<QString()>& arguments, QString* reason);
  static QString Checked(const QString& output_base);
  void RemovePagesFolder();
  void Unload();

  Form1& form_;
  WaitControl control_;
  QString pages_folder_;  // the job's own folder in TEMP for staged copies and pages
  QString output_base_;   // kept from one input to the next
  QList<FailedInput> failures_;
  Input* current_ = nullptr;  // the input being worked on, for its failure reason
};

// The Start Converting button.
void PushButton2_Click(Form1& form);

}  // namespace halcyra
