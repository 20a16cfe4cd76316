#include "convert/batch_run.h"

#include <unistd.h>

#include <QEventLoop>
#include <QFile>
#include <utility>

#include "sys/do_events.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/shell_open.h"

namespace halcyra {
namespace {

constexpr qsizetype kMaxErrorOutput = 8192;

QString Duration(std::chrono::milliseconds span) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(span).count();
  if (minutes >= 1 && span == std::chrono::minutes(minutes)) {
    return QStringLiteral("%1 minute%2").arg(minutes).arg(minutes == 1 ? "" : "s");
  }
  return QStringLiteral("%1 ms").arg(span.count());
}

// The status the script kept; none when it is missing or unreadable.
std::optional<int> ReadStatus(const QString& folder) {
  QFile file(InFolder(folder, kStatusName));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  bool ok = false;
  const int status = QString::fromLatin1(file.read(64)).trimmed().toInt(&ok);
  return ok ? std::optional<int>(status) : std::nullopt;
}

QString ToolOfBatch(const QString& batch_name) {
  return batch_name == kSplitScript ? kTiffsplitTool : kNconvertTool;
}

}  // namespace

BatchRun::BatchRun(QString run_folder, QString batch_name, WaitControl& control)
    : run_folder_(std::move(run_folder)), batch_name_(std::move(batch_name)), control_(control) {
  limit_.setSingleShot(true);
  connect(&process_, &QProcess::readyReadStandardError, this, [this] {
    error_output_ += QString::fromLocal8Bit(process_.readAllStandardError());
    if (error_output_.size() > kMaxErrorOutput) {
      error_output_ = error_output_.right(kMaxErrorOutput);
    }
  });
  connect(&limit_, &QTimer::timeout, this, [this] {
    if (process_.state() == QProcess::NotRunning) return;
    killed_by_limit_ = true;
    KillProcessGroup(process_);
  });
  connect(&process_, &QProcess::finished, this, &BatchRun::Collect);
}

BatchRun::~BatchRun() {
  control_.Untrack(&process_);
  process_.disconnect(this);
  if (process_.state() != QProcess::NotRunning) {
    KillProcessGroup(process_);
    process_.waitForFinished(-1);
  }
}

bool BatchRun::Start(const QString& working_folder) {
  try {
    ShellOpen(process_, InFolder(run_folder_, batch_name_), kHide, QString(), working_folder,
              QStringLiteral("open"));
  } catch (const RuntimeError&) {
    Collect();
    return false;
  }
  control_.Track(&process_);
  // The limit counts only while the process runs.
  limit_.start(control_.time_limit);
  return true;
}

void BatchRun::Wait() {
  if (done_) return;
  QEventLoop loop;
  connect(this, &BatchRun::ended, &loop, &QEventLoop::quit);
  loop.exec();
}

void BatchRun::Collect() {
  if (done_) return;
  limit_.stop();
  control_.Untrack(&process_);
  error_output_ += QString::fromLocal8Bit(process_.readAllStandardError());
  result_.error_output = error_output_.right(kMaxErrorOutput);
  result_.reason = ToolReason(result_.error_output);
  // A process that ended by itself just before the kill reached it was not timed out.
  result_.timed_out =
      killed_by_limit_ && !control_.stopped() && process_.exitStatus() == QProcess::CrashExit;
  result_.status = ReadStatus(run_folder_);
  // The script kept the tool's status only once the tool had ended; without it the marker
  // shows a script that ended first.
  marker_left_ = !result_.status && MarkerExists(run_folder_);
  // Called from the process's own signal: no window events are processed here.
  ::unlink(Native(InFolder(run_folder_, kMarkerName)).constData());
  done_ = true;
  emit ended();
}

void BatchRun::CheckFinished() const {
  const QString tool = ToolOfBatch(batch_name_);
  if (result_.timed_out) {
    throw RuntimeError(kPathFileAccessError, tool + QStringLiteral(" did not finish within ") +
                                                 Duration(control_.time_limit) +
                                                 QStringLiteral(" and was stopped"));
  }
  if (marker_left_) {
    throw RuntimeError(kPathFileAccessError,
                       QStringLiteral("The script %1 ended before %2 had finished its work")
                           .arg(batch_name_, tool));
  }
}

RunTurn::RunTurn(RunTurn&& other) noexcept
    : folder(std::move(other.folder)),
      run(std::move(other.run)),
      release(std::exchange(other.release, nullptr)) {}

RunTurn& RunTurn::operator=(RunTurn&& other) noexcept {
  if (this != &other) {
    if (release) release();
    folder = std::move(other.folder);
    run = std::move(other.run);
    release = std::exchange(other.release, nullptr);
  }
  return *this;
}

RunTurn::~RunTurn() {
  run.reset();
  if (release) release();
}

ToolRun RunToolBatch(const QString& folder, const QString& batch_name, const ToolCommand& command,
                     WaitControl& control, const ToolLines& lines, const StepRunner& step) {
  RunTurn turn(folder);
  return RunToolBatch(folder, turn, batch_name, command, control, lines, step);
}

ToolRun RunToolBatch(const QString& tool_folder, RunTurn& turn, const QString& batch_name,
                     const ToolCommand& command, WaitControl& control, const ToolLines& lines,
                     const StepRunner& step) {
  ToolRun run;
  QString quoted, line, text;
  step(lines[0], [&] { quoted = QuotedToolPath(tool_folder, command.tool); });
  step(lines[1], [&] { line = quoted + command.arguments; });
  step(lines[2], [&] { text = BatchText(turn.folder, line); });
  // A run started ahead of its turn has its script written and running already.
  const bool ahead = turn.run != nullptr;
  step(lines[3], [&] {
    if (ahead) return;
    // An earlier run's status must not pass for this one's.
    DeleteFileQuietly(InFolder(turn.folder, kStatusName));
    WriteTextFile(text, InFolder(turn.folder, batch_name));
  });
  step(lines[4], [&] {
    if (!ahead) {
      turn.run = std::make_unique<BatchRun>(turn.folder, batch_name, control);
      turn.run->Start(tool_folder);
    }
    turn.run->Wait();
    const ToolRun& result = turn.run->result();
    run.status = result.status;
    run.error_output = result.error_output;
    run.reason = result.reason;
    run.timed_out = result.timed_out;
  });
  run.finished = step(lines[5], [&] {
    if (turn.run == nullptr) throw RuntimeError(kPathFileAccessError);
    try {
      turn.run->CheckFinished();
    } catch (const RuntimeError& error) {
      run.reason = error.description();
      throw;
    }
  });
  step(lines[6], [] { DoEvents(); });
  return run;
}

}  // namespace halcyra
