#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "convert/tool_invocation.h"
#include "convert/tool_worker.h"

namespace halcyra {

class WaitControl;

// One tool run in the background: the command sent to the tool's worker (its process kept
// for run after run); a command without a file of its own for what the tool writes has one in the
// run folder that no other run under way has (named by the number of the request that made it,
// and reused by a later run of the worker once read). When the tool
// answers (or its process ends), what the run did is collected. The answer itself tells the job
// that the tool is done: no marker file is needed.
class BatchRun : public QObject {
  Q_OBJECT
 public:
  BatchRun(QString run_folder, QString batch_name, std::shared_ptr<ToolWorker> worker,
           WaitControl& control);
  ~BatchRun() override;  // a run still going is killed with its worker's process
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // Sends the command to the worker; its time limit counts from when the tool begins it (it may
  // wait behind another run of the same worker). A tool that cannot be started ends the run at
  // once without a status; false then.
  bool Start(const ToolCommand& command);
  bool done() const { return done_; }
  // Processes window events until the run has ended (returns at once when it has).
  void Wait();

  // What the run did, once done. `finished` is left to CheckFinished.
  const ToolRun& result() const { return result_; }
  // Raises, once done, when the run did not finish its work: it was stopped at the time limit,
  // or its tool could not be started.
  void CheckFinished() const;

 signals:
  void ended();

 private:
  void Collect(quint64 request, std::optional<int> status, const QString& said);

  QString run_folder_;
  QString batch_name_;
  std::shared_ptr<ToolWorker> worker_;
  WaitControl& control_;
  QTimer limit_;
  QString own_output_;  // the run folder's output file, when the command has none
  quint64 request_ = 0;
  bool killed_by_limit_ = false;
  bool done_ = false;
  QString start_error_;
  ToolRun result_;
};

// Where a tool run takes place: the folder of its output file, the run once it
// is started (or the one started ahead of its turn), and a hold on the folder that is given
// back when the turn ends.
struct RunTurn {
  RunTurn() = default;
  explicit RunTurn(QString run_folder) : folder(std::move(run_folder)) {}
  RunTurn(RunTurn&& other) noexcept;
  RunTurn& operator=(RunTurn&& other) noexcept;
  ~RunTurn();

  QString folder;
  std::unique_ptr<BatchRun> run;
  std::function<void()> release;
  // The worker that runs `tool` for this turn.
  std::function<std::shared_ptr<ToolWorker>(const QString& tool)> worker;
};

// Runs `command` with its output in `folder` (a worker of its own, ended with the run) and waits
// until it has ended, bounded by `control`'s time limit. Raises through `step` when the run did
// not finish its work.
ToolRun RunToolBatch(const QString& folder, const QString& batch_name, const ToolCommand& command,
                     WaitControl& control, const ToolLines& lines, const StepRunner& step);
// The same for a run of the tools in `tool_folder` whose output lives in the turn's
// folder, by the turn's worker; a run the turn already holds (started ahead of its turn) is only
// waited for.
ToolRun RunToolBatch(const QString& tool_folder, RunTurn& turn, const QString& batch_name,
                     const ToolCommand& command, WaitControl& control, const ToolLines& lines,
                     const StepRunner& step);

}  // namespace halcyra
