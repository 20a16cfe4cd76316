/*
 * A BatchRun sends one tool command to a shared ToolWorker under a fresh request number and waits
 * in a nested event loop for that request's reply. A single-shot timer kills the request if it
 * outlasts the time limit, and the timer counts only once the worker is working on this request.
 * Collect gathers the status and the output tail, and CheckFinished turns a time-out or a start
 * failure into a RuntimeError. RunTurn owns a run together with a release callback and a worker
 * factory. RunToolBatch drives each step through a StepRunner, and it either creates and starts a
 * run or waits on one started ahead.
 */
#include "convert/batch_run.h"

#include <QEventLoop>
#include <QFile>
#include <utility>

#include "sys/do_events.h"
#include "sys/file_calls.h"
#include "sys/free_space.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/shell_open.h"

namespace halcyra {
namespace {

// Caps both the file tail that is read (in bytes) and the error output that is kept (in
// characters).
constexpr qsizetype kMaxErrorOutput = 8192;

QString Duration(std::chrono::milliseconds span) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(span).count();
  // Gives whole minutes only when the span is an exact multiple of a minute: 120000 ms gives "2
  // minutes", while 90000 ms gives "90000 ms".
  if (minutes >= 1 && span == std::chrono::minutes(minutes)) {
    return QStringLiteral("%1 minute%2").arg(minutes).arg(minutes == 1 ? "" : "s");
  }
  return QStringLiteral("%1 ms").arg(span.count());
}

// The end of what a run's tool wrote to its output file.
QString ReadOutputTail(const QString& path) {
  // Most runs say nothing: one look at the size spares opening the file.
  if (FileBytes(path) == 0) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
  // For example, a 10000-byte file is read from byte 1808.
  if (file.size() > kMaxErrorOutput) file.seek(file.size() - kMaxErrorOutput);
  return QString::fromLocal8Bit(file.readAll());
}

QString ToolOfBatch(const QString& batch_name) {
  return batch_name == kSplitScript ? kTiffsplitTool : kNconvertTool;
}

}  // namespace

BatchRun::BatchRun(QString run_folder, QString batch_name, std::shared_ptr<ToolWorker> worker,
                   WaitControl& control)
    : run_folder_(std::move(run_folder)),
      batch_name_(std::move(batch_name)),
      worker_(std::move(worker)),
      control_(control) {
  limit_.setSingleShot(true);
  // killed_by_limit_ lets Collect tell a time-out apart from a tool that ended in some other way.
  connect(&limit_, &QTimer::timeout, this, [this] {
    if (done_) return;
    killed_by_limit_ = true;
    worker_->Kill(request_);
  });
}

BatchRun::~BatchRun() {
  // Disconnects first so that no reply reaches Collect while the run is being torn down. A
  // request_ of 0 means nothing was sent.
  worker_->disconnect(this);
  if (!done_ && request_ != 0) {
    worker_->Cancel(request_);
    // No process writes to it any more.
    worker_->GiveBackWordsFile(own_output_);
  }
}

bool BatchRun::Start(const ToolCommand& command) {
  request_ = ToolWorker::NewRequest();
  QString output = command.output;
  if (output.isEmpty()) {
    // When the command names no output, the run takes an output file from the worker, or names one
    // after the request in the run folder.
    own_output_ = worker_->TakeWordsFile(run_folder_);
    if (own_output_.isEmpty()) own_output_ = InFolder(run_folder_, ToolOutputName(request_));
    output = own_output_;
  }
  if (!worker_->Send(request_, output, command.args)) {
    // With request_ at 0, Collect accepts request 0 and records a result with no status. This sets
    // done_, so Wait returns at once.
    request_ = 0;
    Collect(0, std::nullopt, QString());
    return false;
  }
  connect(worker_.get(), &ToolWorker::replied, this, &BatchRun::Collect);
  connect(worker_.get(), &ToolWorker::began, this, [this](quint64 request) {
    if (request == request_) limit_.start(control_.time_limit);
  });
  // The limit counts only while the tool works on this run.
  if (worker_->pending() == 1) limit_.start(control_.time_limit);
  return true;
}

void BatchRun::Wait() {
  if (done_) return;
  QEventLoop loop;
  connect(this, &BatchRun::ended, &loop, &QEventLoop::quit);
  loop.exec();
}

void BatchRun::Collect(quint64 request, std::optional<int> status, const QString& said) {
  // Replies for other requests, and any reply after the first, are ignored.
  if (done_ || request != request_) return;
  limit_.stop();
  worker_->disconnect(this);
  start_error_ = worker_->start_error();
  QString output = said;
  if (!own_output_.isEmpty()) {
    // The file tail goes before the reply's text, and the file is then given back to the worker.
    output.prepend(ReadOutputTail(own_output_));
    worker_->GiveBackWordsFile(own_output_);
  }
  result_.error_output = output.right(kMaxErrorOutput);
  result_.reason = ToolReason(result_.error_output);
  result_.status = status;
  // A tool that ended by itself just before the kill reached it was not timed out.
  result_.timed_out = killed_by_limit_ && !control_.stopped() && KilledBySignal(status);
  done_ = true;
  emit ended();
}

void BatchRun::CheckFinished() const {
  const QString tool = ToolOfBatch(batch_name_);
  // A time-out is reported before a start failure. A start error counts only when no status came
  // back.
  if (result_.timed_out) {
    throw RuntimeError(kPathFileAccessError, tool + QStringLiteral(" did not finish within ") +
                                                 Duration(control_.time_limit) +
                                                 QStringLiteral(" and was stopped"));
  }
  if (!result_.status && !start_error_.isEmpty()) {
    throw RuntimeError(kPathFileAccessError,
                       tool + QStringLiteral(" could not be started: ") + start_error_);
  }
}

// The moved-from turn loses its release, so only one object ever runs it.
RunTurn::RunTurn(RunTurn&& other) noexcept
    : folder(std::move(other.folder)),
      run(std::move(other.run)),
      release(std::exchange(other.release, nullptr)),
      worker(std::move(other.worker)) {}

RunTurn& RunTurn::operator=(RunTurn&& other) noexcept {
  if (this != &other) {
    // Runs this turn's own release before taking over the other's.
    if (release) release();
    folder = std::move(other.folder);
    run = std::move(other.run);
    release = std::exchange(other.release, nullptr);
    worker = std::move(other.worker);
  }
  return *this;
}

RunTurn::~RunTurn() {
  // The run is destroyed before the release runs.
  run.reset();
  if (release) release();
}

ToolRun RunToolBatch(const QString& folder, const QString& batch_name, const ToolCommand& command,
                     WaitControl& control, const ToolLines& lines, const StepRunner& step) {
  RunTurn turn(folder);
  // The factory builds a ToolWorker for the named tool in this folder.
  turn.worker = [&](const QString& tool) {
    return std::make_shared<ToolWorker>(InFolder(folder, tool), folder, control);
  };
  return RunToolBatch(folder, turn, batch_name, command, control, lines, step);
}

ToolRun RunToolBatch(const QString& tool_folder, RunTurn& turn, const QString& batch_name,
                     const ToolCommand& command, WaitControl& control, const ToolLines& lines,
                     const StepRunner& step) {
  ToolRun run;
  QString quoted, line;
  step(lines[0], [&] { quoted = QuotedToolPath(tool_folder, command.tool); });
  step(lines[1], [&] { line = quoted + command.arguments; });
  step(lines[2], [&] {
    // A command with an empty argument list fails this step.
    if (command.args.isEmpty()) throw RuntimeError(kPathFileAccessError);
  });
  // A run started ahead of its turn is under way already.
  const bool ahead = turn.run != nullptr;
  std::shared_ptr<ToolWorker> worker;
  step(lines[3], [&] {
    if (ahead) return;
    if (!turn.worker) throw RuntimeError(kPathFileAccessError);
    worker = turn.worker(command.tool);
  });
  step(lines[4], [&] {
    if (!ahead) {
      if (worker == nullptr) throw RuntimeError(kPathFileAccessError);
      // A run made here starts now; a run started ahead is only waited on.
      turn.run = std::make_unique<BatchRun>(turn.folder, batch_name, worker, control);
      turn.run->Start(command);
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
      // run.reason takes the error's description before the error passes on.
      run.reason = error.description();
      throw;
    }
  });
  step(lines[6], [] { DoEvents(); });
  return run;
}

}  // namespace halcyra
