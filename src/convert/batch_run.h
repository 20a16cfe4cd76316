#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "convert/tool_invocation.h"

namespace halcyra {

class WaitControl;

// One tool script running in the background: the script `batch_name` in `run_folder`, which
// also holds the run's own marker and status file. When its process ends, what the run did is
// collected (the status its script kept, what the tool wrote to stderr, whether it ran out of
// time) and its marker removed: the script keeps the status with a shell builtin, so no
// process of its own is needed for the marker.
class BatchRun : public QObject {
  Q_OBJECT
 public:
  BatchRun(QString run_folder, QString batch_name, WaitControl& control);
  ~BatchRun() override;  // a run still going is killed with its tools
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // Starts the script (already written) with the system shell in `working_folder`, its time
  // limit counting from now. A script that cannot be started ends at once without a status;
  // false then.
  bool Start(const QString& working_folder);
  bool done() const { return done_; }
  // Processes window events until the run has ended (returns at once when it has).
  void Wait();

  // What the run did, once done. `finished` is left to CheckFinished.
  const ToolRun& result() const { return result_; }
  // Raises, once done, when the run did not finish its work: it was stopped at the time limit,
  // or its script ended before the tool had (no status kept, the marker still there).
  void CheckFinished() const;

 signals:
  void ended();

 private:
  void Collect();

  QString run_folder_;
  QString batch_name_;
  WaitControl& control_;
  QProcess process_;
  QTimer limit_;
  bool killed_by_limit_ = false;
  bool marker_left_ = false;
  bool done_ = false;
  QString error_output_;
  ToolRun result_;
};

// Where a tool run takes place: the folder of its script, marker and status, the run once it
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
};

// Writes the script into `folder`, runs it there and waits until it has ended, bounded by
// `control`'s time limit. Raises through `step` when the run did not finish its work.
ToolRun RunToolBatch(const QString& folder, const QString& batch_name, const ToolCommand& command,
                     WaitControl& control, const ToolLines& lines, const StepRunner& step);
// The same for a run of the tools in `tool_folder` whose script, marker and status live in the
// turn's folder; a run the turn already holds (started ahead of its turn) is only waited for.
ToolRun RunToolBatch(const QString& tool_folder, RunTurn& turn, const QString& batch_name,
                     const ToolCommand& command, WaitControl& control, const ToolLines& lines,
                     const StepRunner& step);

}  // namespace halcyra
