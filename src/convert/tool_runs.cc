/*
 * Spreads one job's tool runs over a fixed number of slots, each with its own output folder and a
 * worker per tool made on first use. runs_in_ keeps the orders of each slot's run in hand and of
 * at most one run queued behind it. Only Occupy and Release change it, and Release emits
 * slotFreed. StartAhead puts a run into a slot early and files it in ahead_ under its batch name
 * and command line. Take later hands that run over when the key matches, or else waits in a nested
 * event loop for an empty slot, which it claims with order 0.
 */
#include "convert/tool_runs.h"

#include <QEventLoop>
#include <algorithm>
#include <cerrno>

#include "sys/file_calls.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/shell_open.h"

namespace halcyra {

// At least one slot, so Take can always end up with a free one: a count of 0 gives 1.
ToolRuns::ToolRuns(QString job_folder, int slot_count, WaitControl& control)
    : job_folder_(std::move(job_folder)),
      control_(control),
      runs_in_(std::max(slot_count, 1)),
      slot_tool_(runs_in_.size()),
      workers_(runs_in_.size()) {}

ToolRuns::~ToolRuns() {
  // The runs are ended in the body, while runs_in_ and the workers they use still exist.
  for (Ahead& ahead : ahead_) ahead.run.reset();
}

QString ToolRuns::SlotFolder(int slot) const {
  if (slot == 0) return job_folder_;
  // Slot 1 gives "run-2": the job folder itself counts as run 1.
  return InFolder(job_folder_, QStringLiteral("run-%1").arg(slot + 1));
}

std::shared_ptr<ToolWorker> ToolRuns::Worker(int slot, const QString& tool) {
  // operator[] adds an empty entry on first use; each worker runs its tool from the job folder,
  // whatever its slot.
  std::shared_ptr<ToolWorker>& worker = workers_[static_cast<size_t>(slot)][tool];
  if (worker == nullptr) {
    worker = std::make_shared<ToolWorker>(InFolder(job_folder_, tool), job_folder_, control_);
  }
  return worker;
}

int ToolRuns::FreeSlot() const {
  const auto it = std::find_if(runs_in_.begin(), runs_in_.end(),
                               [](const std::vector<std::uint64_t>& runs) { return runs.empty(); });
  return it == runs_in_.end() ? -1 : static_cast<int>(it - runs_in_.begin());
}

int ToolRuns::AheadSlot(const QString& tool, std::uint64_t order) const {
  const int free = FreeSlot();
  if (free >= 0) return free;
  // With no empty slot, a slot qualifies when it holds exactly one run of the same tool that is
  // needed no later than this one. A slot holding order 5 takes a run of order 7 but not one of
  // order 3; the job's own turn, order 0, lets any run queue behind it.
  for (int slot = 0; slot < slot_count(); ++slot) {
    const std::vector<std::uint64_t>& runs = runs_in_[static_cast<size_t>(slot)];
    // Never behind work the job needs later than this: it would wait for it.
    if (runs.size() == 1 && slot_tool_[slot] == tool && runs.front() <= order) return slot;
  }
  return -1;
}

// True does not promise that StartAhead succeeds, since AheadSlot also asks for the same tool and
// a lower order.
bool ToolRuns::CanStartAhead() const {
  return !waiting_ && !control_.stopped() &&
         std::any_of(runs_in_.begin(), runs_in_.end(),
                     [](const std::vector<std::uint64_t>& runs) { return runs.size() < 2; });
}

void ToolRuns::Occupy(int slot, const QString& tool, std::uint64_t order) {
  runs_in_[static_cast<size_t>(slot)].push_back(order);
  slot_tool_[slot] = tool;
}

void ToolRuns::Release(int slot, std::uint64_t order, bool notify) {
  // An unknown slot or order changes nothing and emits nothing, so releasing the same run a second
  // time has no effect.
  if (slot < 0 || slot >= slot_count()) return;
  std::vector<std::uint64_t>& runs = runs_in_[static_cast<size_t>(slot)];
  const auto it = std::find(runs.begin(), runs.end(), order);
  if (it == runs.end()) return;
  runs.erase(it);
  if (notify) emit slotFreed();
}

QString ToolRuns::Key(const QString& batch_name, const ToolCommand& command) const {
  // The same command under another batch name gives a different key.
  return batch_name + QLatin1Char('\n') + ToolCommandLine(job_folder_, command);
}

bool ToolRuns::StartAhead(const QString& batch_name, const ToolCommand& command,
                          const QString& owner, const QStringList& outputs, std::uint64_t order) {
  const int slot = AheadSlot(command.tool, order);
  if (slot < 0 || control_.stopped()) return false;
  try {
    const QString folder = SlotFolder(slot);
    MakePrivateFolder(folder);
    auto run = std::make_unique<BatchRun>(folder, batch_name, Worker(slot, command.tool), control_);
    // The slot is claimed only after the run exists. The end connection is made before Start, so
    // an end during Start still frees the slot.
    Occupy(slot, command.tool, order);
    connect(run.get(), &BatchRun::ended, this, [this, slot, order] { Release(slot, order); });
    if (!run->Start(command)) {
      Release(slot, order);
      return false;
    }
    ahead_.push_back({Key(batch_name, command), owner, outputs, slot, order, std::move(run)});
    return true;
  } catch (const std::exception&) {
    Release(slot, order);
    return false;
  }
}

bool ToolRuns::HasAhead(const QString& owner) const {
  return std::any_of(ahead_.begin(), ahead_.end(),
                     [&](const Ahead& ahead) { return ahead.owner == owner; });
}

bool ToolRuns::AheadEnded(const QString& owner) const {
  return std::any_of(ahead_.begin(), ahead_.end(),
                     [&](const Ahead& ahead) { return ahead.owner == owner && ahead.run->done(); });
}

const ToolRun* ToolRuns::AheadResult(const QString& owner) const {
  for (const Ahead& ahead : ahead_) {
    // The pointer stays valid until the entry is taken or cancelled.
    if (ahead.owner == owner && ahead.run->done()) return &ahead.run->result();
  }
  return nullptr;
}

void ToolRuns::Cancel(Ahead& ahead) {
  // This is read before the reset, which leaves nothing to ask. A run that has ended has already
  // freed its slot through its end signal.
  const bool running = !ahead.run->done();
  ahead.run.reset();  // killed and waited for
  // No notice from here: the caller is in the middle of changing the runs ahead.
  if (running) Release(ahead.slot, ahead.order, false);
  // The outputs are removed only after the kill, so the tool cannot write them again.
  for (const QString& output : ahead.outputs) RemoveFileQuietly(output);
}

void ToolRuns::CancelIn(const QString& folder) {
  // Matching the folder together with its separator keeps out owners in a sibling folder whose
  // name starts the same way.
  const QString prefix = WithSeparator(folder);
  bool cancelled = false;
  for (auto it = ahead_.begin(); it != ahead_.end();) {
    if (it->owner.startsWith(prefix)) {
      Cancel(*it);
      it = ahead_.erase(it);
      cancelled = true;
    } else {
      ++it;
    }
  }
  // One notice stands for every cancel, since Cancel holds its own back, and it is sent only when
  // a slot is actually empty.
  if (cancelled && FreeSlot() >= 0) emit slotFreed();
}

RunTurn ToolRuns::Take(const QString& batch_name, const ToolCommand& command,
                       const QString& owner) {
  const QString key = Key(batch_name, command);
  // Only the first ahead run of this owner is looked at: it is either handed over or given up.
  for (auto it = ahead_.begin(); it != ahead_.end(); ++it) {
    if (it->owner != owner) continue;
    // A run that ended ahead in a way its turn may not meet is run again here.
    if (it->key == key && !(it->run->done() && RunAgainAtTurn(batch_name, it->run->result()))) {
      RunTurn turn(SlotFolder(it->slot));
      turn.run = std::move(it->run);
      const int slot = it->slot;
      // A run that is still going holds its slot until it ends.
      if (!turn.run->done()) {
        // Its end no longer frees the slot; the turn's release does that instead. A run that has
        // already ended needs no release.
        disconnect(turn.run.get(), &BatchRun::ended, this, nullptr);
        const std::uint64_t order = it->order;
        turn.release = [this, slot, order] { Release(slot, order); };
      }
      ahead_.erase(it);
      return turn;
    }
    // Started with what no longer holds (the quality was changed), or to be run again: its
    // output must not pass for this run's.
    Cancel(*it);
    ahead_.erase(it);
    break;
  }
  // While the job waits, CanStartAhead is false, so no new run ahead is offered the slot that
  // frees.
  waiting_ = true;
  // The test runs again after each slotFreed, because a release from a slot with a run queued
  // behind it leaves that slot still busy.
  while (FreeSlot() < 0 && !control_.stopped()) {
    QEventLoop loop;
    connect(this, &ToolRuns::slotFreed, &loop, &QEventLoop::quit);
    loop.exec();
  }
  waiting_ = false;
  if (control_.stopped()) throw RuntimeError(kPathFileAccessError, QStringLiteral("Stopped"));
  const int slot = FreeSlot();
  // The job's own turn: whatever is started ahead is needed after it.
  Occupy(slot, command.tool, 0);
  RunTurn turn(SlotFolder(slot));
  turn.release = [this, slot] { Release(slot, 0); };
  turn.worker = [this, slot](const QString& tool) { return Worker(slot, tool); };
  MakePrivateFolder(turn.folder);
  return turn;
}

}  // namespace halcyra
