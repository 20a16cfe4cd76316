#include "convert/tool_worker.h"

#include <algorithm>
#include <atomic>
#include <string>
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

quint64 ToolWorker::NewRequest() {
  static std::atomic<quint64> next{1};
  return next++;
}

bool ToolWorker::Write(const Request& request) {
  std::vector<std::string> fields{std::to_string(request.id), Native(request.output).toStdString()};
  for (const QString& argument : request.arguments) {
    fields.push_back(Native(argument).toStdString());
  }
  return process_->write(QByteArray::fromStdString(serve::EncodeRequest(fields)) + '\n') >= 0;
}

bool ToolWorker::Send(quint64 request, const QString& output, const QStringList& arguments) {
  if (!EnsureRunning()) return false;
  queue_.push_back({request, output, arguments});
  Write(queue_.back());
  return true;
}

void ToolWorker::Cancel(quint64 request) {
  const auto it =
      std::find_if(queue_.begin(), queue_.end(), [&](const Request& r) { return r.id == request; });
  if (it == queue_.end()) return;
  queue_.erase(it);
  // Written to the tool already: only a new process is sure not to run it.
  KillFor(0);
}

void ToolWorker::Kill(quint64 request) {
  if (queue_.empty() || queue_.front().id != request) return;
  KillFor(request);
}

void ToolWorker::KillFor(quint64 request) {
  // A kill already under way ends the process anyway, and keeps what it was for.
  if (process_ == nullptr || process_->state() == QProcess::NotRunning || killed_for_) return;
  killed_for_ = request;
  KillProcessGroup(*process_);
  // Replies the tool wrote before the kill reached it are read on the way; they keep their
  // requests, and so the one in hand may no longer be `request`.
  process_->waitForFinished(-1);
}

QString ToolWorker::TakeWordsFile(const QString& folder) {
  for (qsizetype k = 0; k < free_words_.size(); ++k) {
    const QString& path = free_words_[k];
    if (path.left(path.lastIndexOf(QLatin1Char('/'))) == folder) return free_words_.takeAt(k);
  }
  return {};
}

void ToolWorker::GiveBackWordsFile(const QString& path) {
  if (!path.isEmpty()) free_words_.append(path);
}

void ToolWorker::ReadReplies() {
  pending_ += process_->readAllStandardOutput();
  qsizetype end = 0;
  while ((end = pending_.indexOf('\n')) >= 0) {
    const QByteArray line = pending_.left(end);
    pending_.remove(0, end + 1);
    // "NUMBER status N", then what the tool had to say when it could not run the request.
    const QList<QByteArray> words = line.split(' ');
    bool known = false;
    const quint64 id = words.value(0).toULongLong(&known);
    const auto it =
        std::find_if(queue_.begin(), queue_.end(), [&](const Request& r) { return r.id == id; });
    // The answer to a request withdrawn, or to none: nobody waits for it.
    if (!known || it == queue_.end()) continue;
    bool ok = false;
    const int status = words.size() >= 3 && words[1] == "status" ? words[2].toInt(&ok) : 0;
    const QString said = QString::fromLocal8Bit(
        line.mid(words.value(0).size() + words.value(1).size() + words.value(2).size() + 3));
    const bool in_hand = it == queue_.begin();
    queue_.erase(it);
    if (in_hand && !queue_.empty()) emit began(queue_.front().id);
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
  // The request in hand fails by a death of the process's own, or by a kill meant for it; a
  // kill for another request (or for none) sends it again.
  std::optional<quint64> failed;
  if (!queue_.empty() && (!killed_for_ || *killed_for_ == queue_.front().id)) {
    failed = queue_.front().id;
    queue_.pop_front();
  }
  killed_for_.reset();
  // The others go on first: whoever hears of the failure may send more.
  ResendAll();
  if (failed) emit replied(*failed, status, said);
}

}  // namespace halcyra
