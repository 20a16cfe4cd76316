#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "convert/job_report.h"
#include "convert/output_names.h"
#include "convert/tool_invocation.h"
#include "sys/shell_open.h"

namespace halcyra {

class Form1;
class JobFolder;
class TrappedProcedure;

// The Start Converting job of one window. It lives as a child of the window, so the window's
// close can stop the tool that is running.
class ConversionJob : public QObject {
  Q_OBJECT
 public:
  explicit ConversionJob(Form1& form);
  ~ConversionJob() override;

  // The job of `form`, made on first use.
  static ConversionJob& Of(Form1& form);

  // Runs one whole job; returns when the final box has been closed.
  void PushButton2_Click();

  // Where the tools' bytes come from (the embedded programs); tests plant others.
  ToolLoader load_tool;
  // A tool run still going after this long is killed.
  std::chrono::milliseconds tool_time_limit{std::chrono::minutes(10)};

 private:
  struct Input;
  // A numbered line of the job; a failure is noted as the reason of `in` when given. After the
  // window has closed every line ends the job instead.
  bool Step(TrappedProcedure& proc, int line, const std::function<void()>& step,
            Input* in = nullptr);
  bool Test(TrappedProcedure& proc, int line, const std::function<bool()>& test,
            Input* in = nullptr);
  StepRunner StepsOf(TrappedProcedure& proc, Input* in);
  void Message(const QString& text);
  void MakeJobFolder(TrappedProcedure& proc, int line);
  void ConvertInput(TrappedProcedure& proc, int i, Input& in);
  void ConvertPages(TrappedProcedure& proc, Input& in);
  struct SplitReport;
  // Reads the splitter's report to its end, noting each page it names as failed.
  static SplitReport ReadSplitReport(const QString& path, Input& in);
  // Names, from the splitter's exit status and announced page count, the pages (or the input)
  // that a run which stopped early left without an account.
  static void CheckSplit(const ToolRun& split, const SplitReport& report, Input& in);
  // Whether the converter's run left a JPEG that may be delivered; a run whose exit status is not
  // 0 may have left part of one, which is removed.
  static bool CleanJpeg(const ToolRun& run, const QString& jpeg);
  // Puts a JPEG the converter wrote at the output of page `page` of `page_count`.
  bool Deliver(TrappedProcedure& proc, int line, Input& in, const QString& jpeg, int page,
               int page_count);
  void Unload();

  Form1& form_;
  WaitControl control_;
  std::unique_ptr<JobFolder> folder_;  // tools, scripts, marker, staged copy and pages
  QString output_base_;                // kept from one input to the next
  OutputClaims claims_;
  QList<FailedInput> failures_;
  QList<RenamedOutput> renamed_;
};

// The Start Converting button.
void PushButton2_Click(Form1& form);

}  // namespace halcyra
