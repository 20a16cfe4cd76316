#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "convert/job_input.h"
#include "convert/job_options.h"
#include "convert/job_progress.h"
#include "convert/job_report.h"
#include "convert/job_summary.h"
#include "convert/output_names.h"
#include "convert/tool_invocation.h"
#include "sys/shell_open.h"

namespace halcyra {

class Form1;
class JobFolder;
class ToolRuns;
class TrappedProcedure;
struct RunTurn;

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
  // Stops the running job at once: its tools are killed, its folder removed, what was delivered
  // stays, and the final box says what was done. Nothing when no job is converting.
  void Stop();

  // Where the tools' bytes come from (the embedded programs); tests plant others.
  ToolLoader load_tool;
  // The options of every run when set (the command line's); otherwise each run reads the
  // window's settings.
  std::optional<JobOptions> given_options;
  // What became of an input, told as each one ends (not for one the job was stopped in).
  struct InputOutcome {
    QString input;
    int delivered = 0;
    int page_count = 0;
    bool skipped = false;
    bool failed = false;
    QString reason;                  // why, when failed
    std::map<int, QString> renamed;  // page -> the path its JPEG took instead of its own
    std::map<int, QString> warned;   // page -> what its delivery lacks
    // Pages delivered over the size cap: "page 3: 212 KB at quality 1, over the 150 KB cap".
    QStringList over_cap;
    const JobInput* detail = nullptr;  // each page's account, while the call lasts
  };
  std::function<void(const InputOutcome&)> input_finished;
  // A tool run still going after this long is killed.
  std::chrono::milliseconds tool_time_limit{std::chrono::minutes(10)};

 private:
  using Input = JobInput;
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
  // The input's staged copy split into page files, and each converted.
  void SplitAndConvertPages(TrappedProcedure& proc, Input& in);
  void ConvertPages(TrappedProcedure& proc, Input& in);
  // Converts a plain input's staged copy as its one page. False when that gave no JPEG for a
  // reason the usual way (split, page, whole input) may meet differently: the input goes that
  // way then.
  bool ConvertPlain(TrappedProcedure& proc, Input& in);
  // With "skip" chosen and the JPEG of each of the input's `page_count` pages there already,
  // marks the input skipped and drops whatever was started for it; true then.
  bool SkipWhenOutputsExist(Input& in, int page_count);
  struct SplitReport;
  // Reads the splitter's report to its end, noting each page it names as failed.
  static SplitReport ReadSplitReport(const QString& path, Input& in);
  // Names, from the splitter's exit status and announced page count, the pages (or the input)
  // that a run which stopped early left without an account.
  static void CheckSplit(const ToolRun& split, const SplitReport& report, Input& in);
  // Whether the converter's run left a JPEG that may be delivered; a run whose exit status is not
  // 0 may have left part of one, which is removed.
  static bool CleanJpeg(const ToolRun& run, const QString& jpeg);
  // Puts a JPEG the converter wrote at the output of page `page` of `page_count` (line `line`),
  // noting a warning in what the converter `said`, and deletes what is left of it (line + 2).
  void Deliver(TrappedProcedure& proc, int line, Input& in, const QString& jpeg, int page,
               int page_count, const QString& said);
  // Gives the page's account the time its turn took.
  static void TakeTime(Input& in, int page, const QElapsedTimer& clock);
  // Shows on row `row` what became of its input, `reason` being why it failed.
  void MarkRow(int row, const Input& in, const QString& reason);
  void Unload();
  // The run's start and end as the window shows them (job_stop.cc): the summary begun, the
  // button reading Stop while the job converts; the box of a stopped run.
  void BeginConverting();
  void BeginSummary(int input_count);
  void EndConverting();
  void FinishStopped();
  // The final box: `text` with the summary; Open Folder shows the folder of the results.
  void ShowResult(const QString& text);
  // The bar's text as page `number` of `count` (the `index`th page file) begins (job_progress.cc).
  void ShowPage(const Input& in, int number, int count, qsizetype index);

  // Runs started ahead of their turn (run_ahead.cc): while the job waits for one tool, the
  // other cores convert the running input's later pages and split and convert the next inputs.
  int MaxRuns() const;
  void MakeRuns();
  void FillAhead();
  // Takes the change time of each input staged ahead whose split has ended.
  void SettleIdentities();
  // Whether the free space of TEMP leaves room for work ahead that takes `cost` bytes beside
  // what the running input still needs and a margin: one input at a time always has its room.
  bool RoomAhead(std::uint64_t cost) const;
  std::uint64_t CurrentNeeds() const;
  // A run at its turn that failed for lack of space while work ahead held some: the work ahead
  // is dropped and none started until ResumeAhead; true when there was any, and the run is to
  // be made again.
  bool DropAheadForSpace(const ToolRun& run, const QString& words);
  void ResumeAhead();
  bool StartNextAhead();
  bool StartPagesAhead(const Input& in, qsizetype from);
  void StageAhead(int row);
  void DiscardAhead(int row);
  // Takes the input's place in the job's runs when it was staged and split ahead of its turn.
  void AdoptAhead(Input& in);
  QString NewArea();
  RunTurn TakeTurn(const QString& batch_name, const ToolCommand& command, const QString& owner);
  // The bar within the share of input `in`: `done` of its pages converted.
  void ShowProgress(const Input& in, qsizetype done);

  Form1& form_;
  WaitControl control_;
  std::unique_ptr<JobFolder> folder_;  // tools, run outputs, staged copies and pages
  std::unique_ptr<ToolRuns> runs_;     // goes before the folder: its runs are killed first
  std::map<int, Input> ahead_inputs_;  // staged and split before their turn, by row
  Input* current_ = nullptr;
  int current_row_ = 0;
  int last_row_ = 0;
  int areas_made_ = 0;
  bool filling_ = false;
  bool holding_ = false;  // no work ahead while a run that lacked space is made again
  QString output_base_;   // the running input's; empty when it has none
  JobOptions options_;
  OutputClaims claims_;
  QList<FailedInput> failures_;
  QStringList failed_paths_;  // the input of each failure
  QList<RenamedOutput> renamed_;
  QList<PageWarning> warnings_;
  bool converting_ = false;  // between the job folder's making and the final box
  bool user_stop_ = false;   // stopped by the user, not by the window's close
  JobSummary summary_;
  JobProgress progress_;
};

// The Start Converting button.
void PushButton2_Click(Form1& form);

}  // namespace halcyra
