#include "convert/conversion_job.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "app/controls.h"
#include "app/error_report.h"
#include "app/main_window.h"
#include "convert/input_area.h"
#include "convert/job_input.h"
#include "convert/output_mark.h"
#include "convert/plain_page.h"
#include "convert/plain_reasons.h"
#include "convert/tool_runs.h"
#include "sys/do_events.h"
#include "sys/file_calls.h"
#include "sys/file_listing.h"
#include "sys/free_space.h"
#include "sys/input_file.h"
#include "sys/job_folder.h"
#include "sys/output_file.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/temp_folder.h"

namespace halcyra {
namespace {

constexpr int kStopped = -1;  // raised by the steps after the window has closed

constexpr ToolLines kSplitLines{160, 170, 172, 174, 176, 178, 180};
constexpr ToolLines kPageLines{194, 196, 198, 200, 202, 204, 206};
constexpr ToolLines kWholeLines{224, 226, 228, 230, 232, 234, 236};

// A converter line "nconvert: PATH: reason" as the user reads it: the reason.
QString ConverterReason(QString line, const QString& path) {
  if (line.startsWith(QStringLiteral("nconvert: "))) line.remove(0, 10);
  if (!path.isEmpty() && line.startsWith(path + QStringLiteral(": "))) {
    line.remove(0, path.size() + 2);
  }
  return line;
}

// Why a converter run failed: its own words, unless it said nothing or was killed (then its
// words are cut off); a run stopped at the time limit says so.
QString RunReason(const ToolRun& run, const QString& said) {
  if (run.status == 0 || run.timed_out || (!said.isEmpty() && !KilledBySignal(run.status))) {
    return said;
  }
  return StatusReason(kNconvertTool, run.status);
}

// The splitter's report as it stands; "" when it cannot be read.
QString ReadReportText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

}  // namespace

// What the splitter printed: the page count it announced, and its first line that was about the
// input as a whole. Its "page K: reason" lines go to the input as they are read; the report is
// read to its end, so every failed page is counted however long the list.
struct ConversionJob::SplitReport {
  std::optional<int> announced;
  QString input_reason;
};

ConversionJob::ConversionJob(Form1& form) : QObject(&form), form_(form) {
  load_tool = LoadTool;
  connect(&form, &Form1::unloading, this, &ConversionJob::Unload);
}

ConversionJob::~ConversionJob() = default;

ConversionJob& ConversionJob::Of(Form1& form) {
  auto* job = form.findChild<ConversionJob*>(QString(), Qt::FindDirectChildrenOnly);
  return job != nullptr ? *job : *new ConversionJob(form);
}

bool ConversionJob::Step(TrappedProcedure& proc, int line, const std::function<void()>& step,
                         Input* in) {
  return proc.Step(line, [&] {
    if (control_.stopped()) throw RuntimeError(kStopped, QString());
    try {
      step();
    } catch (const RuntimeError& error) {
      if (in != nullptr) in->Note(in->ForUser(error.description()));
      throw;
    } catch (const std::exception& error) {
      if (in != nullptr) in->Note(in->ForUser(QString::fromLocal8Bit(error.what())));
      throw;
    }
  });
}

bool ConversionJob::Test(TrappedProcedure& proc, int line, const std::function<bool()>& test,
                         Input* in) {
  bool result = true;
  Step(
      proc, line, [&] { result = test(); }, in);
  return proc.ended() ? false : result;
}

StepRunner ConversionJob::StepsOf(TrappedProcedure& proc, Input* in) {
  return [this, &proc, in](int line, const std::function<void()>& step) {
    return Step(proc, line, step, in);
  };
}

void ConversionJob::Message(const QString& text) {
  form_.prompts().MessageBox(text, kOkOnly, form_.ApplicationTitle());
}

void ConversionJob::MakeJobFolder(TrappedProcedure& proc, int line) {
  // Runs of a folder that is gone go with it.
  runs_.reset();
  ahead_inputs_.clear();
  Step(proc, line, [&] {
    const QString temp = TempFolder();
    // Folders of runs that were killed; a running copy's folder is locked and stays.
    RemoveStaleJobFolders(temp);
    folder_ = std::make_unique<JobFolder>(temp);
  });
  // The user's TEMP could not serve: said once, with where the work goes instead.
  if (folder_ != nullptr && !TempFolderNote().isEmpty()) Message(TempFolderNote());
  if (folder_ != nullptr) {
    ExtractTools(folder_->path(), load_tool, StepsOf(proc, nullptr));
    MakeRuns();
  }
}

void ConversionJob::PushButton2_Click() {
  Form1& f = form_;
  TrappedProcedure proc(labels::kPushButton2, f.prompts(),
                        [this](const RuntimeError&) { return control_.stopped(); });
  if (Test(proc, 100, [&] { return f.ConversionRunning; })) {
    // The button reads Stop while the job converts.
    Stop();
    return;
  }
  Step(proc, 102, [&] { f.ConversionRunning = true; });
  Form1::LongAction long_action(f);
  failures_.clear();
  failed_paths_.clear();
  renamed_.clear();
  warnings_.clear();
  claims_ = OutputClaims();
  output_base_.clear();
  options_ = given_options ? *given_options : ReadJobOptions(f.settings());
  holding_ = false;
  control_.time_limit = tool_time_limit;

  if (Test(proc, 104, [&] { return RowCount(*f.ListView1) == 0; })) {
    Step(proc, 278, [&] { Message(QStringLiteral("No files added.")); });
  } else if (Test(proc, 106, [&] {
               if (!IsFolder(f.Text1->text()).value_or(false)) return true;
               f.SetMousePointer(kHourglass);
               return false;
             })) {
    Step(proc, 276,
         [&] { Message(QStringLiteral("Folder does not exist. Please select another folder.")); });
  } else {
    BeginConverting();
    MakeJobFolder(proc, 108);
    int n = 0;
    Step(proc, 128, [&] {
      n = RowCount(*f.ListView1);
      // No output of the run may land on a listed input.
      for (int row = 1; row <= n; ++row) claims_.AddInput(RowText(*f.ListView1, row));
    });
    last_row_ = n;
    ClearRowOutcomes(*f.ListView1);
    BeginSummary(n);
    for (int i = 1; i <= n && !proc.ended(); ++i) {
      Input in;
      ConvertInput(proc, i, in);
      current_ = nullptr;
      if (proc.ended()) {
        summary_.Stopped(GetFileNamePart(in.input), in.converted, in.PageCount());
      } else if (in.skipped) {
        summary_.Skipped();
        SetRowOutcome(*f.ListView1, i, RowOutcome::kSkipped,
                      QStringLiteral("skipped: its JPEGs exist"));
        if (input_finished) {
          input_finished({in.input, 0, in.PageCount(), true, false, {}, {}, {}, {}, &in});
        }
      } else {
        const bool failed = in.Failed();
        summary_.Finished(in.converted, in.PageCount(), failed, !in.warned_pages.empty());
        // Read once: it may open the input to say what it is.
        const QString reason = failed ? PlainReason(in) : QString();
        MarkRow(i, in, reason);
        if (failed) {
          failures_.append({GetFileNamePart(in.input), reason});
          failed_paths_.append(in.input);
          NameSharedFailures(failures_, failed_paths_);
        }
        if (input_finished) {
          input_finished({in.input, in.converted, in.PageCount(), false, failed, reason,
                          in.renamed_pages, in.warned_pages, in.over_cap, &in});
        }
      }
    }
    EndConverting();
    runs_.reset();
    ahead_inputs_.clear();
    if (folder_ != nullptr) RemoveTools(folder_->path(), StepsOf(proc, nullptr));
    folder_.reset();  // the staged copies and pages go with it
    Step(proc, 268, [&] { f.SetMousePointer(kDefaultPointer); });
    Step(proc, 270, [&] { f.ProgressBar1->SetValue(0); });
    Step(proc, 272, [&] { f.ProgressBar1->SetText(QStringLiteral("Progress Bar")); });
    Step(proc, 274, [&] { ShowResult(DoneMessage(failures_, n, renamed_, warnings_)); });
  }
  Step(proc, 280, [&] { f.ConversionRunning = false; });
  if (proc.ended()) {
    // The window closed mid-run (the program is ending, only the state is put back) or the job
    // was stopped.
    current_ = nullptr;
    runs_.reset();
    ahead_inputs_.clear();
    folder_.reset();
    f.SetMousePointer(kDefaultPointer);
    // Stopped from the window: the window stays, and says what was done.
    if (user_stop_) FinishStopped();
    f.ConversionRunning = false;
  }
}

void ConversionJob::ConvertInput(TrappedProcedure& proc, int i, Input& in) {
  Form1& f = form_;
  in.row = i;
  Step(
      proc, 130,
      [&] {
        in.input = RowText(*f.ListView1, i);
        in.sub_folder = RowSubFolder(*f.ListView1, i);
        claims_.AddInput(in.input);
      },
      &in);
  current_row_ = i;
  AdoptAhead(in);
  current_ = &in;
  Step(proc, 132, [&] {
    in.rows = RowCount(*f.ListView1);
    if (in.rows == 0) throw RuntimeError(11, QStringLiteral("Division by zero"));
    ShowProgress(in, 0);
  });
  Step(proc, 134, [&] {
    f.ProgressBar1->SetText(QStringLiteral("Processing: ") +
                            DisplayPath(GetFileNamePart(in.input)));
  });
  Step(proc, 136, [] { DoEvents(); });
  Step(proc, 138, [&] { f.SetMousePointer(kHourglass); });
  // The job's folder was removed under it: a new one, with the tools written again.
  if (folder_ == nullptr || !IsFolder(folder_->path()).value_or(false)) {
    MakeJobFolder(proc, 140);
    in.adopted = false;
  }
  const QString folder = folder_ != nullptr ? folder_->path() : QString();
  // Each input has a folder of its own in the job's, so that inputs split ahead never meet.
  if (!in.adopted) in.area = folder.isEmpty() ? QString() : InFolder(folder, NewArea());
  QStringList leftovers;
  Step(proc, 144, [&] {
    // An input split ahead had its folder made empty before its split began.
    if (in.adopted) return;
    const QString area = InFolder(in.area, {});
    MakePrivateFolder(in.area);
    leftovers = ListFilesInFolder(area, kPagePattern);
  });
  for (const QString& name : leftovers) {
    QString path;
    Step(proc, 148, [&] { path = InFolder(in.area, name); });
    Step(proc, 150, [&] { DeleteFileQuietly(path); });
  }
  Step(
      proc, 154,
      [&] {
        in.staged = InFolder(in.area, kStagedName);
        if (!in.adopted) DeleteFileQuietly(InFolder(in.area, kSplitReportName));
      },
      &in);
  // The tools only read the staged file, so a second name of the input serves as well as a copy.
  Step(
      proc, 156,
      [&] {
        if (in.adopted) return;
        StageInput(in.input, in.staged);
        in.plain = IsPlainSinglePage(in.staged);
      },
      &in);
  // A base left from the input before must never take this one's pages.
  output_base_.clear();
  // Neither option on (an edited settings file): the custom folder serves.
  if (Test(proc, 162, [&] { return f.Option1->isChecked() || !f.Option2->isChecked(); })) {
    Step(
        proc, 164,
        [&] {
          QString folder = f.Text1->text();
          if (options_.keep_sub_folders && !in.sub_folder.isEmpty()) {
            folder = InFolder(folder, in.sub_folder);
            MakeFolders(folder);
          }
          output_base_ = OutputBase(folder, in.input);
        },
        &in);
  } else if (Test(proc, 166, [&] { return f.Option2->isChecked(); })) {
    Step(
        proc, 168, [&] { output_base_ = OutputBase(GetFolderPart(in.input), in.input); }, &in);
  }
  // One page the splitter would only copy: its staged copy is that page.
  const bool skipped = in.plain && SkipWhenOutputsExist(in, 1);
  if (!skipped && (!in.plain || !ConvertPlain(proc, in))) SplitAndConvertPages(proc, in);
  Step(proc, 250, [&] { DeleteFileQuietly(in.staged); });
  // Empty now but for files the job left on purpose, which go with the job's folder.
  if (!in.area.isEmpty()) RemoveEmptyFolder(in.area);
}

void ConversionJob::SplitAndConvertPages(TrappedProcedure& proc, Input& in) {
  const QString folder = folder_ != nullptr ? folder_->path() : QString();
  // Without a folder (its making failed and was reported) the run's own steps fail.
  const ToolCommand split_command = AreaSplitCommand(in.area);
  RunTurn split_turn;
  Step(
      proc, 142,
      [&] { split_turn = TakeTurn(kSplitScript, split_command, InArea(in.area, kStagedName)); },
      &in);
  ToolRun split = RunToolBatch(folder, split_turn, kSplitScript, split_command, control_,
                               kSplitLines, StepsOf(proc, &in));
  split_turn = RunTurn();
  if (split.status != 0 &&
      DropAheadForSpace(split, ReadReportText(InArea(in.area, kSplitReportName)))) {
    // Once more, with the room the work ahead held; what the failed split wrote goes first.
    Step(proc, 144, [&] {
      for (const QString& name : ListFilesInFolder(InFolder(in.area, {}), kPagePattern)) {
        DeleteFileQuietly(InFolder(in.area, name));
      }
    });
    Step(
        proc, 142,
        [&] { split_turn = TakeTurn(kSplitScript, split_command, InArea(in.area, kStagedName)); },
        &in);
    split = RunToolBatch(folder, split_turn, kSplitScript, split_command, control_, kSplitLines,
                         StepsOf(proc, &in));
    split_turn = RunTurn();
    ResumeAhead();
  }
  const SplitReport report = ReadSplitReport(InArea(in.area, kSplitReportName), in);
  Step(proc, 182, [&] {
    in.pages = SortedPageNames(ListFilesInFolder(InFolder(in.area, {}), kPagePattern));
    for (const QString& page : in.pages) in.pages_bytes += FileBytes(InArea(in.area, page));
    in.pages_known = true;
  });
  CheckSplit(split, report, in);
  if (!in.pages.isEmpty() && SkipWhenOutputsExist(in, in.PageCount())) return;
  FillAhead();
  ConvertPages(proc, in);
}

bool ConversionJob::SkipWhenOutputsExist(Input& in, int page_count) {
  if (options_.existing != ExistingJpeg::kSkip || output_base_.isEmpty()) return false;
  for (int page = 1; page <= page_count; ++page) {
    // A literal look: a name with "?" or "*" is a name like any other. A JPEG this run wrote for
    // another input is no JPEG of this one; the output is renamed past it instead.
    const QString output = PageOutputPath(output_base_, page, page_count);
    if (!PathLeadsSomewhere(output) || claims_.Held(output)) return false;
  }
  in.skipped = true;
  for (int page = 1; page <= page_count; ++page) {
    const QString output = PageOutputPath(output_base_, page, page_count);
    in.page_accounts[page] = {output, FileBytes(output), QString(), 0};
  }
  // Nothing of it is converted: what was started or written for it ahead goes.
  in.next_page = in.pages.size();
  if (!in.area.isEmpty()) {
    if (runs_ != nullptr) runs_->CancelIn(in.area);
    QDir(in.area).removeRecursively();
  }
  return true;
}

ConversionJob::SplitReport ConversionJob::ReadSplitReport(const QString& path, Input& in) {
  static const QRegularExpression kCountLine(QStringLiteral("^pages (\\d+)$"));
  static const QRegularExpression kPageLine(QStringLiteral("^page (\\d+): (.*)$"));
  SplitReport report;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return report;
  bool first = true;
  while (!file.atEnd()) {
    const QString line = QString::fromLocal8Bit(file.readLine()).trimmed();
    const QRegularExpressionMatch count = kCountLine.match(line);
    const QRegularExpressionMatch page = kPageLine.match(line);
    if (first && count.hasMatch()) {
      report.announced = count.captured(1).toInt();
    } else if (page.hasMatch()) {
      in.NotePage(page.captured(1).toInt(), in.ForUser(page.captured(2)));
    } else if (report.input_reason.isEmpty() && !line.isEmpty()) {
      report.input_reason = in.ForUser(line);
    }
    first = false;
  }
  return report;
}

void ConversionJob::CheckSplit(const ToolRun& split, const SplitReport& report, Input& in) {
  in.announced = report.announced.value_or(0);
  // Exit status 1 is the splitter's own account of what it could not write; anything else (a
  // signal, a crash, a status never kept) means it stopped without one.
  const bool accounted = split.status == 0 || split.status == 1;
  // A run stopped at the time limit says so; otherwise the status tells how it ended.
  const QString stopped = !split.finished && !split.reason.isEmpty()
                              ? in.ForUser(split.reason)
                              : StatusReason(kTiffsplitTool, split.status);
  if (report.announced) {
    std::set<int> written;
    for (const QString& page : in.pages) written.insert(PageNumberOf(page, kPagePrefix));
    bool missing = false;
    for (int page = 1; page <= *report.announced; ++page) {
      if (written.count(page) != 0 || in.failed_numbers.count(page) != 0) continue;
      in.NotePage(page, accounted ? QStringLiteral("the page was not written") : stopped);
      missing = true;
    }
    if (missing) return;
  }
  if (in.pages.isEmpty()) {
    in.Note(KilledBySignal(split.status)     ? stopped
            : !report.input_reason.isEmpty() ? report.input_reason
            : !split.reason.isEmpty()        ? in.ForUser(split.reason)
            : !accounted                     ? stopped
                                             : QStringLiteral("no page could be read"));
  } else if (!accounted || (split.status == 1 && in.failed_numbers.empty())) {
    // Every page is here, yet the run failed: the input is not named as converted.
    in.Note(KilledBySignal(split.status) || report.input_reason.isEmpty() ? stopped
                                                                          : report.input_reason);
    in.broken = true;
  }
}

void ConversionJob::ConvertPages(TrappedProcedure& proc, Input& in) {
  Form1& f = form_;
  const QString folder = folder_ != nullptr ? folder_->path() : QString();
  const int count = in.PageCount();

  for (qsizetype index = 0; index < in.pages.size() && !proc.ended(); ++index) {
    const QString page = in.pages[index];
    const int carried = PageNumberOf(page, kPagePrefix);
    const int number = carried > 0 ? carried : static_cast<int>(index) + 1;
    QElapsedTimer turn_clock;
    turn_clock.start();
    ++in.expected;
    ShowPage(in, number, count, index);
    RunTurn turn;
    ToolCommand command;
    Step(
        proc, 190,
        [&] {
          in.next_page = index + 1;
          command =
              AreaPageCommand(in.area, page, f.Slider1->value(), ConverterArguments(options_));
          turn = TakeTurn(kConvertScript, command, InArea(in.area, page));
        },
        &in);
    Step(proc, 192, [&] { in.page_path = InArea(in.area, page); });
    ToolRun run = RunToolBatch(folder, turn, kConvertScript, command, control_, kPageLines,
                               StepsOf(proc, nullptr));
    turn = RunTurn();
    if (DropAheadForSpace(run, run.error_output)) {
      // Once more, with the room the work ahead held.
      Step(
          proc, 190, [&] { turn = TakeTurn(kConvertScript, command, InArea(in.area, page)); }, &in);
      run = RunToolBatch(folder, turn, kConvertScript, command, control_, kPageLines,
                         StepsOf(proc, nullptr));
      turn = RunTurn();
      ResumeAhead();
    }
    const QString reason = RunReason(run, in.ForUser(ConverterReason(run.reason, in.page_path)));
    Step(proc, 208, [&] { in.stem = StemOf(page); });
    QString jpeg;
    if (Test(proc, 210, [&] {
          jpeg = InFolder(in.area, in.stem + QStringLiteral(".jpg"));
          return CleanJpeg(run, jpeg);
        })) {
      Deliver(proc, 212, in, jpeg, number, count, reason);
    } else if (count == 1 && !run.timed_out) {
      // Whole-input retry; with several pages it would give page 1's picture another's name,
      // and a tool that ran out of time would only run out of time again.
      QStringList parts;
      Step(proc, 218, [&] { parts = in.staged.split(QLatin1Char('/')); });
      Step(proc, 220, [&] { in.stem = StemOf(parts.last()); });
      RunTurn whole_turn;
      ToolCommand whole_command;
      Step(
          proc, 222,
          [&] {
            whole_command =
                AreaWholeCommand(in.area, f.Slider1->value(), ConverterArguments(options_));
            whole_turn = TakeTurn(kConvertScript, whole_command, in.staged);
          },
          &in);
      const ToolRun whole = RunToolBatch(folder, whole_turn, kConvertScript, whole_command,
                                         control_, kWholeLines, StepsOf(proc, nullptr));
      whole_turn = RunTurn();
      if (Test(proc, 238, [&] {
            jpeg = InFolder(in.area, in.stem + QStringLiteral(".jpg"));
            return CleanJpeg(whole, jpeg);
          })) {
        Deliver(proc, 240, in, jpeg, 1, 1, in.ForUser(ConverterReason(whole.reason, in.staged)));
      } else {
        in.Note(!reason.isEmpty()
                    ? reason
                    : RunReason(whole, in.ForUser(ConverterReason(whole.reason, in.staged))));
      }
    } else if (count == 1) {
      in.Note(reason);
    } else {
      in.NotePage(number, reason);
    }
    Step(proc, 246, [&] { DeleteFileQuietly(in.page_path); });
    TakeTime(in, number, turn_clock);
    ShowProgress(in, index + 1);
  }
}

bool ConversionJob::ConvertPlain(TrappedProcedure& proc, Input& in) {
  Form1& f = form_;
  const QString folder = folder_ != nullptr ? folder_->path() : QString();
  QElapsedTimer turn_clock;
  turn_clock.start();
  ShowPage(in, 1, 1, 0);
  RunTurn turn;
  ToolCommand command;
  Step(
      proc, 190,
      [&] {
        command = AreaWholeCommand(in.area, f.Slider1->value(), ConverterArguments(options_));
        turn = TakeTurn(kConvertScript, command, in.staged);
      },
      &in);
  if (proc.ended()) return true;
  const ToolRun run = RunToolBatch(folder, turn, kConvertScript, command, control_, kPageLines,
                                   StepsOf(proc, nullptr));
  turn = RunTurn();
  const QString jpeg = JpegInArea(in.area, kStagedName);
  const bool made = CleanJpeg(run, jpeg);
  // Out of time, or no converter to run: a split would meet the same.
  if (!made && run.finished) return false;
  in.pages = QStringList{kStagedName};
  in.pages_known = true;
  ++in.expected;
  const QString said = in.ForUser(ConverterReason(run.reason, in.staged));
  if (!made) {
    in.Note(RunReason(run, said));
    return true;
  }
  Deliver(proc, 212, in, jpeg, 1, 1, said);
  TakeTime(in, 1, turn_clock);
  ShowProgress(in, 1);
  return true;
}

bool ConversionJob::CleanJpeg(const ToolRun& run, const QString& jpeg) {
  if (!FileExists(jpeg)) return false;
  if (run.status == 0) return true;
  // A converter that failed or was killed may have left part of a picture: never delivered.
  DeleteFileQuietly(jpeg);
  return false;
}

void ConversionJob::Deliver(TrappedProcedure& proc, int line, Input& in, const QString& jpeg,
                            int page, int page_count, const QString& said) {
  QString why;
  QString target;
  JobInput::PageAccount account;
  const bool delivered = Step(proc, line, [&] {
    try {
      if (output_base_.isEmpty()) throw RuntimeError(kPathNotFound);
      account.bytes = FileBytes(jpeg);
      const QString wanted = PageOutputPath(output_base_, page, page_count);
      const bool keep_existing = options_.existing == ExistingJpeg::kKeepBoth;
      // A JPEG under another name carries the mark of its input and page; in replace mode a
      // rerun replaces the one with this page's mark, so that the folder does not grow.
      const QByteArray mark = OutputMark(in.input, page);
      bool marked = false;
      target = claims_.Claim(
          wanted,
          [&](const QString& name, bool replace) {
            if (name != wanted && !marked) {
              AddOutputMark(jpeg, mark);
              marked = true;
            }
            if (!replace) return MoveIfFree(jpeg, name);
            MoveReplacing(jpeg, name);
            return true;
          },
          keep_existing,
          [&](const QString& name) {
            return options_.existing == ExistingJpeg::kReplace && CarriesOutputMark(name, mark);
          });
      account.output = target;
      if (target != wanted) {
        renamed_.append({GetFileNamePart(in.input), GetFileNamePart(target)});
        in.renamed_pages[page] = target;
      }
    } catch (const RuntimeError& error) {
      why = error.description();
      throw;
    } catch (const std::exception& error) {
      why = QString::fromLocal8Bit(error.what());
      throw;
    }
  });
  if (delivered) {
    ++in.converted;
    // Delivered without its metadata or over the size cap: the converter said so, and the
    // final box tells.
    const QString warning = ConverterWarning(said);
    account.warning = warning;
    if (!warning.isEmpty()) {
      warnings_.append({GetFileNamePart(in.input), page, page_count, warning});
      in.warned_pages[page] = warning;
      const QString over = OverCapWarning(warning);
      if (!over.isEmpty()) in.over_cap.append(QStringLiteral("page %1: %2").arg(page).arg(over));
    }
    if (options_.keep_date) {
      try {
        CopyModificationTime(in.input, target);
      } catch (const RuntimeError& error) {
        const QString lost =
            QStringLiteral("its original's date was not kept: ") + error.description();
        warnings_.append({GetFileNamePart(in.input), page, page_count, lost});
        in.warned_pages[page] = lost;
        account.warning = lost;
      }
    }
    in.page_accounts[page] = account;
  } else if (page_count > 1) {
    in.NotePage(page, why);
  } else {
    in.Note(why);
  }
  Step(proc, line + 2, [&] { DeleteFileQuietly(jpeg); });
}

void ConversionJob::TakeTime(Input& in, int page, const QElapsedTimer& clock) {
  const auto it = in.page_accounts.find(page);
  if (it != in.page_accounts.end()) it->second.milliseconds = clock.elapsed();
}

void ConversionJob::MarkRow(int row, const Input& in, const QString& reason) {
  if (in.Failed()) {
    SetRowOutcome(
        *form_.ListView1, row, RowOutcome::kFailed,
        reason.isEmpty() ? QStringLiteral("failed") : QStringLiteral("failed: ") + reason);
    return;
  }
  if (in.warned_pages.empty()) {
    SetRowOutcome(*form_.ListView1, row, RowOutcome::kConverted, QStringLiteral("converted"));
    return;
  }
  QStringList warnings;
  for (const auto& [page, warning] : in.warned_pages) {
    warnings.append(in.PageCount() > 1 ? QStringLiteral("page %1: %2").arg(page).arg(warning)
                                       : warning);
  }
  SetRowOutcome(*form_.ListView1, row, RowOutcome::kWarned,
                QStringLiteral("converted with a warning: ") + warnings.join(QStringLiteral("; ")));
}

void ConversionJob::Unload() {
  user_stop_ = false;  // the program ends: no final box
  // Every run is killed; the job unwinds at its next step and drops them.
  control_.Stop();
  folder_.reset();
}

void PushButton2_Click(Form1& form) { ConversionJob::Of(form).PushButton2_Click(); }

}  // namespace halcyra
