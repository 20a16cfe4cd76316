#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "convert/batch_run.h"
#include "convert/tool_invocation.h"

namespace halcyra {

class WaitControl;

// The tool runs of one job, up to `slot_count` at once. Each slot is a folder of its own for the
// output of the run it holds (the job folder itself for the first, "run-2",
// "run-3"... inside it for the others) and keeps a worker per tool, so that a run costs no
// process start. Runs may be started ahead of their turn, while the job
// waits for an earlier one; at its turn the job takes such a run back by its command line, so
// that what it reports and delivers keeps the order of one run at a time.
class ToolRuns : public QObject {
  Q_OBJECT
 public:
  ToolRuns(QString job_folder, int slot_count, WaitControl& control);
  ~ToolRuns() override;  // runs still going are killed
  ToolRuns(const ToolRuns&) = delete;
  ToolRuns& operator=(const ToolRuns&) = delete;

  int slot_count() const { return static_cast<int>(busy_.size()); }
  // Runs started ahead and not yet taken, running or ended.
  int ahead() const { return static_cast<int>(ahead_.size()); }
  // A slot is free and the job is not waiting for one itself.
  bool CanStartAhead() const;

  // Starts the script of `command` in a free slot before its turn. `owner` is the file the run
  // works on (a page, a staged input); `outputs` are the files it may write, removed should the
  // run be given up. Nothing is reported: false when it could not be started.
  bool StartAhead(const QString& batch_name, const ToolCommand& command, const QString& owner,
                  const QStringList& outputs);
  // Whether a run of `owner` was started ahead and not yet taken; whether it has ended.
  bool HasAhead(const QString& owner) const;
  bool AheadEnded(const QString& owner) const;
  // What the ended run of `owner` did; nullptr while it runs or when there is none.
  const ToolRun* AheadResult(const QString& owner) const;
  // Gives up the runs started ahead whose owner lies in `folder`: killed, outputs removed.
  void CancelIn(const QString& folder);

  // The job's turn for `command` on `owner`: the run started ahead with exactly this command,
  // or else a free slot (waiting for one while window events are processed), any other run of
  // the same owner given up first. The turn holds the slot until it ends. Raises when the job
  // was stopped while waiting.
  RunTurn Take(const QString& batch_name, const ToolCommand& command, const QString& owner);

 signals:
  // A slot was given back: the job may start more runs ahead.
  void slotFreed();

 private:
  struct Ahead {
    QString key, owner;
    QStringList outputs;
    int slot = -1;
    std::unique_ptr<BatchRun> run;
  };
  QString SlotFolder(int slot) const;
  int FreeSlot() const;
  void Release(int slot, bool notify = true);
  void Cancel(Ahead& ahead);
  QString Key(const QString& batch_name, const ToolCommand& command) const;
  std::shared_ptr<ToolWorker> Worker(int slot, const QString& tool);

  QString job_folder_;
  WaitControl& control_;
  std::vector<bool> busy_;
  std::vector<std::map<QString, std::shared_ptr<ToolWorker>>> workers_;  // by slot, by tool
  std::vector<Ahead> ahead_;  // in the order they were started
  bool waiting_ = false;
};

}  // namespace halcyra
