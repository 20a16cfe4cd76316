#include "convert/tool_worker.h"

#include <algorithm>
#include <utility>

#include "request_line.h"
#include "serve_loop.h"
#include "sys/path_helpers.h"
#include "sys/shell_open.h"
#include "sys/tool_process.h"

namespace halcyra {

ToolWorker::ToolWorker(QString program, QString working_folder, WaitControl& control)
    : program_(std::move(program)), working_folder_(std::move(working_folder)), control_(control) {}

ToolWorker::~ToolWorker() {
  if (process_ == nullptr) return;
  process_->disconnect(this);
  control_.Untrack(process_);
  KillProcessGroup(*process_);
  process_->waitForFinished(-1);
  delete process_;
}

bool ToolWorker::EnsureRunning() {
  if (process_ != nullptr && process_->state() == QProcess::Running) return true;
  if (process_ != nullptr) {
    control_.Untrack(process_);
    process_->disconnect(this);
    process_->deleteLater();
  }
  // A child: one given up below goes with the worker at the latest.
  process_ = new QProcess(this);
  pending_.clear();
  connect(process_, &QProcess::readyReadStandardOutput, this, &ToolWorker::ReadReplies);
  connect(process_, &QProcess::finished, this, &ToolWorker::Ended);
  if (!StartToolProcess(*process_, program_, {QString::fromLatin1(serve::kServeOption)},
                        working_folder_)) {
    start_error_ = process_->errorString();
    return false;
  }
  start_error_.clear();
  control_.Track(process_);
  return true;
}

bool ToolWorker::Write(const Request& request) {
  std::vector<std::string> fields{Native(request.output).toStdString()};
  for (const QString& argument : request.arguments) {
    fields.push_back(Native(argument).toStdString());
  }
  return process_->write(QByteArray::fromStdString(serve::EncodeRequest(fields)) + '\n') >= 0;
}

quint64 ToolWorker::Send(const QString& output, const QStringList& arguments) {
  if (!EnsureRunning()) return 0;
  const quint64 id = next_id_++;
  queue_.push_back({id, output, arguments});
  Write(queue_.back());
  return id;
}

void ToolWorker::Cancel(quint64 request) {
  const auto it =
      std::find_if(queue_.begin(), queue_.end(), [&](const Request& r) { return r.id == request; });
  if (it == queue_.end()) return;
  queue_.erase(it);
  // Written to the tool already: only a new process is sure not to run it.
  Restart();
}

void ToolWorker::Kill() {
  if (process_ == nullptr || process_->state() == QProcess::NotRunning) return;
  KillProcessGroup(*process_);
  process_->waitForFinished(-1);
}

void ToolWorker::Restart() {
  if (process_ == nullptr || process_->state() == QProcess::NotRunning) return;
  restarting_ = true;
  Kill();
}

void ToolWorker::ReadReplies() {
  pending_ += process_->readAllStandardOutput();
  qsizetype end = 0;
  while ((end = pending_.indexOf('\n')) >= 0) {
    const QByteArray line = pending_.left(end);
    pending_.remove(0, end + 1);
    if (queue_.empty()) continue;
    // "status N", then what the tool had to say when it could not run the request.
    const QList<QByteArray> words = line.split(' ');
    bool ok = false;
    const int status = words.size() >= 2 && words[0] == "status" ? words[1].toInt(&ok) : 0;
    const QString said =
        QString::fromLocal8Bit(line.mid(words.value(0).size() + words.value(1).size() + 2));
    const quint64 id = queue_.front().id;
    queue_.pop_front();
    if (!queue_.empty()) emit began(queue_.front().id);
    emit replied(id, ok ? std::optional<int>(status) : std::nullopt,
                 QString::fromLocal8Bit(process_->readAllStandardError()) + said);
  }
}

void ToolWorker::ResendAll() {
  if (queue_.empty()) return;
  if (control_.stopped() || !EnsureRunning()) {
    // Nothing more runs: every request ends without a status.
    std::deque<Request> left;
    left.swap(queue_);
    for (const Request& request : left) emit replied(request.id, std::nullopt, QString());
    return;
  }
  for (const Request& request : queue_) Write(request);
  emit began(queue_.front().id);
}

void ToolWorker::Ended() {
  control_.Untrack(process_);
  const QString said = QString::fromLocal8Bit(process_->readAllStandardError());
  const std::optional<int> status = ExitStatusOf(*process_);
  std::optional<quint64> failed;
  if (!restarting_ && !queue_.empty()) {
    failed = queue_.front().id;
    queue_.pop_front();
  }
  restarting_ = false;
  // The others go on first: whoever hears of the failure may send more.
  ResendAll();
  if (failed) emit replied(*failed, status, said);
}

}  // namespace halcyra
