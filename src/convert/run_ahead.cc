// The runs a job starts ahead of their turn. The job itself goes through its inputs and pages
// one at a time, reporting and delivering in that order; whenever a slot for a tool run is free
// it is given to the next run the job will need: the running input's later pages first, then
// the split of the next inputs (each staged in a folder of its own) and their pages. At its
// turn the job takes such a run back when its command is still the one it would give.

#include <QDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <optional>

#include "app/controls.h"
#include "app/main_window.h"
#include "app/settings_store.h"
#include "convert/batch_run.h"
#include "convert/conversion_job.h"
#include "convert/input_area.h"
#include "convert/job_input.h"
#include "convert/output_names.h"
#include "convert/plain_page.h"
#include "convert/tool_runs.h"
#include "sys/file_calls.h"
#include "sys/file_listing.h"
#include "sys/free_space.h"
#include "sys/input_file.h"
#include "sys/job_folder.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

// Room kept free beyond what the estimates see, as the splitter keeps beside its pages.
constexpr std::uint64_t kAheadMarginBytes = 4 * 1024 * 1024;

// When the job needs a run: its row, then its page (0: the input's split or whole conversion).
std::uint64_t NeededAt(int row, qsizetype page) {
  return static_cast<std::uint64_t>(row) << 32 | static_cast<std::uint64_t>(page);
}

}  // namespace

int ConversionJob::MaxRuns() const {
  const int cores = std::max(1, QThread::idealThreadCount());
  const int cap = options_.max_tool_runs;
  return cap >= 1 ? std::min(cap, cores) : cores;
}

void ConversionJob::MakeRuns() {
  runs_ = std::make_unique<ToolRuns>(folder_->path(), MaxRuns(), control_);
  connect(runs_.get(), &ToolRuns::slotFreed, this, &ConversionJob::FillAhead);
}

QString ConversionJob::NewArea() { return QStringLiteral("input-%1").arg(++areas_made_); }

RunTurn ConversionJob::TakeTurn(const QString& batch_name, const ToolCommand& command,
                                const QString& owner) {
  if (runs_ == nullptr) throw RuntimeError(kPathNotFound);
  RunTurn turn = runs_->Take(batch_name, command, owner);
  FillAhead();
  return turn;
}

void ConversionJob::ShowProgress(const Input& in, qsizetype done) {
  if (in.rows <= 0) return;
  const double share = in.pages.isEmpty() ? 0.0 : static_cast<double>(done) / in.pages.size();
  form_.ProgressBar1->SetValue((in.row - 1 + share) / in.rows * 100.0);
}

void ConversionJob::AdoptAhead(Input& in) {
  const auto it = ahead_inputs_.find(in.row);
  if (it == ahead_inputs_.end()) return;
  // The row was edited since it was staged, or its file replaced or changed: what was done
  // ahead does not count, and the file is converted as it is now. Nor does a split ahead that
  // is to run again at its turn.
  Input& ahead = it->second;
  SettleIdentities();
  const ToolRun* split = runs_ != nullptr && ahead.split_ahead
                             ? runs_->AheadResult(InArea(ahead.area, kStagedName))
                             : nullptr;
  const std::optional<FileVersion> now = VersionOf(in.input);
  const bool unchanged =
      ahead.identity && now &&
      (ahead.identity_settled ? *now == *ahead.identity : now->SameButChangeTime(*ahead.identity));
  // A plain page's conversion that is to run again runs again at its turn, in the same area.
  if (!ahead.split_ahead || ahead.input != in.input || !unchanged ||
      (split != nullptr && !ahead.plain && RunAgainAtTurn(kSplitScript, *split))) {
    DiscardAhead(in.row);
    return;
  }
  in.area = it->second.area;
  in.plain = it->second.plain;
  in.adopted = true;
  ahead_inputs_.erase(it);
}

void ConversionJob::DiscardAhead(int row) {
  const auto it = ahead_inputs_.find(row);
  if (it == ahead_inputs_.end()) return;
  const QString area = it->second.area;
  ahead_inputs_.erase(it);
  if (area.isEmpty()) return;
  if (runs_ != nullptr) runs_->CancelIn(area);
  QDir(area).removeRecursively();
}

void ConversionJob::SettleIdentities() {
  if (runs_ == nullptr) return;
  for (auto& entry : ahead_inputs_) {
    Input& ahead = entry.second;
    if (!ahead.split_ahead || !ahead.identity || ahead.identity_settled) continue;
    if (!runs_->AheadEnded(InArea(ahead.area, kStagedName))) continue;
    const std::optional<FileVersion> now = VersionOf(ahead.input);
    // Changed while it was split: its turn drops the work.
    if (!now || !now->SameButChangeTime(*ahead.identity)) continue;
    ahead.identity = now;
    ahead.identity_settled = true;
  }
}

std::uint64_t ConversionJob::CurrentNeeds() const {
  if (current_ == nullptr || current_->area.isEmpty()) return 0;
  if (!current_->pages_known) {
    // Its pages take about what the input does, and so does its staged copy until it is made.
    const std::uint64_t size = FileBytes(current_->input);
    return FileExists(InArea(current_->area, kStagedName)) ? size : 2 * size;
  }
  // Each JPEG still to come, about the size of its page file (the pages' mean, so that a file
  // of many pages is not looked at again for each run).
  if (current_->pages.isEmpty()) return 0;
  const auto left = static_cast<std::uint64_t>(current_->pages.size() - current_->next_page);
  return current_->pages_bytes / static_cast<std::uint64_t>(current_->pages.size()) * left;
}

bool ConversionJob::RoomAhead(std::uint64_t cost) const {
  if (folder_ == nullptr) return false;
  const std::optional<std::uint64_t> free_bytes = FreeBytes(folder_->path());
  if (!free_bytes) return true;  // a write that fails says what is wrong
  const std::uint64_t wanted = CurrentNeeds() + cost;
  return wanted + wanted / 10 + kAheadMarginBytes <= *free_bytes;
}

bool ConversionJob::DropAheadForSpace(const ToolRun& run, const QString& words) {
  if (run.status == 0 || run.timed_out || !ForLackOfSpace(words) || runs_ == nullptr) {
    return false;
  }
  if (ahead_inputs_.empty() && runs_->ahead() == 0) return false;
  holding_ = true;
  while (!ahead_inputs_.empty()) DiscardAhead(ahead_inputs_.begin()->first);
  if (current_ != nullptr && !current_->area.isEmpty()) runs_->CancelIn(current_->area);
  return true;
}

void ConversionJob::ResumeAhead() {
  holding_ = false;
  FillAhead();
}

void ConversionJob::FillAhead() {
  // Called whenever a run ends, so the change time is taken right after a split ahead ended.
  SettleIdentities();
  if (runs_ == nullptr || filling_ || holding_ || control_.stopped()) return;
  filling_ = true;
  // Runs ended ahead wait for their turn with their JPEGs; several per slot keep every core busy
  // while the job waits for one slow page.
  while (runs_->CanStartAhead() && runs_->ahead() < 8 * runs_->slot_count() && StartNextAhead()) {
  }
  filling_ = false;
}

bool ConversionJob::StartNextAhead() {
  if (current_ != nullptr && current_->pages_known && !current_->area.isEmpty() &&
      StartPagesAhead(*current_, current_->next_page)) {
    return true;
  }
  int last = 0;
  try {
    last = std::min(last_row_, RowCount(*form_.ListView1));
  } catch (const std::exception&) {
    return false;
  }
  const int furthest = std::min(last, current_row_ + 4 * runs_->slot_count());
  for (int row = current_row_ + 1; row <= furthest; ++row) {
    const auto it = ahead_inputs_.find(row);
    if (it == ahead_inputs_.end()) {
      // Its staged copy (when it cannot be a second name) and its pages.
      std::uint64_t size = 0;
      try {
        size = FileBytes(RowText(*form_.ListView1, row));
      } catch (const std::exception&) {
        return false;
      }
      if (!RoomAhead(2 * size)) return false;
      StageAhead(row);
      return true;
    }
    Input& next = it->second;
    if (!next.split_ahead || next.plain) continue;
    if (!next.pages_known) {
      if (!runs_->AheadEnded(InFolder(next.area, kStagedName))) continue;
      try {
        next.pages = SortedPageNames(ListFilesInFolder(InFolder(next.area, {}), kPagePattern));
      } catch (const std::exception&) {
        next.split_ahead = false;
        continue;
      }
      next.pages_known = true;
    }
    if (StartPagesAhead(next, 0)) return true;
  }
  return false;
}

bool ConversionJob::StartPagesAhead(const Input& in, qsizetype from) {
  for (qsizetype k = from; k < in.pages.size(); ++k) {
    const QString path = InArea(in.area, in.pages[k]);
    if (runs_->HasAhead(path)) continue;
    if (!RoomAhead(FileBytes(path))) return false;
    return runs_->StartAhead(
        kConvertScript,
        AreaPageCommand(in.area, in.pages[k], form_.Slider1->value(), ConverterArguments(options_)),
        path, {JpegInArea(in.area, in.pages[k])}, NeededAt(in.row, k + 1));
  }
  return false;
}

void ConversionJob::StageAhead(int row) {
  Input& next = ahead_inputs_[row];
  next.row = row;
  if (folder_ == nullptr) return;
  try {
    next.input = RowText(*form_.ListView1, row);
    next.area = InFolder(folder_->path(), NewArea());
    if (!MakePrivateFolder(next.area)) return;
    next.identity = StageInput(next.input, InArea(next.area, kStagedName));
    next.plain = IsPlainSinglePage(InArea(next.area, kStagedName));
  } catch (const std::exception&) {
    return;  // its turn does it again and reports what fails
  }
  next.split_ahead = next.plain
                         ? runs_->StartAhead(kConvertScript,
                                             AreaWholeCommand(next.area, form_.Slider1->value(),
                                                              ConverterArguments(options_)),
                                             InArea(next.area, kStagedName),
                                             {JpegInArea(next.area, kStagedName)}, NeededAt(row, 0))
                         : runs_->StartAhead(kSplitScript, AreaSplitCommand(next.area),
                                             InArea(next.area, kStagedName), {}, NeededAt(row, 0));
}

}  // namespace halcyra
