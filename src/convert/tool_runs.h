#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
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

  int slot_count() const { return static_cast<int>(runs_in_.size()); }
  // Runs started ahead and not yet taken, running or ended.
  int ahead() const { return static_cast<int>(ahead_.size()); }
  // A slot has room and the job is not waiting for one itself.
  bool CanStartAhead() const;

  // Starts `command` in a slot (AheadSlot) before its turn. `owner` is the file the run
  // works on (a page, a staged input); `outputs` are the files it may write, removed should the
  // run be given up. Nothing is reported: false when it could not be started.
  bool StartAhead(const QString& batch_name, const ToolCommand& command, const QString& owner,
                  const QStringList& outputs, std::uint64_t order);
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
    std::uint64_t order = 0;
    std::unique_ptr<BatchRun> run;
  };
  QString SlotFolder(int slot) const;
  // A slot with no run (a turn needs one).
  int FreeSlot() const;
  // A slot for a run started ahead: a free one, else one whose worker for `tool` has a run in
  // hand that the job needs before this one and nothing behind it, so that the tool goes on
  // without waiting for the job.
  int AheadSlot(const QString& tool, std::uint64_t order) const;
  void Occupy(int slot, const QString& tool, std::uint64_t order);
  void Release(int slot, std::uint64_t order, bool notify = true);
  void Cancel(Ahead& ahead);
  QString Key(const QString& batch_name, const ToolCommand& command) const;
  std::shared_ptr<ToolWorker> Worker(int slot, const QString& tool);

  QString job_folder_;
  WaitControl& control_;
  // The runs in each slot (the one in hand, and at most one waiting behind it) by their order.
  std::vector<std::vector<std::uint64_t>> runs_in_;
  std::vector<QString> slot_tool_;  // the tool of the runs in each slot
  std::vector<std::map<QString, std::shared_ptr<ToolWorker>>> workers_;  // by slot, by tool
  std::vector<Ahead> ahead_;  // in the order they were started
  bool waiting_ = false;
};

}  // namespace halcyra
