#include "convert/tool_worker.h"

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
  process_ = new QProcess;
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

bool ToolWorker::Send(const QString& output, const QStringList& arguments) {
  busy_ = true;
  if (!EnsureRunning()) {
    Reply(std::nullopt, QString());
    return false;
  }
  std::vector<std::string> fields{Native(output).toStdString()};
  for (const QString& argument : arguments) fields.push_back(Native(argument).toStdString());
  process_->write(QByteArray::fromStdString(serve::EncodeRequest(fields)) + '\n');
  return true;
}

void ToolWorker::Kill() {
  if (process_ == nullptr || process_->state() == QProcess::NotRunning) return;
  KillProcessGroup(*process_);
  process_->waitForFinished(-1);
}

void ToolWorker::ReadReplies() {
  pending_ += process_->readAllStandardOutput();
  qsizetype end = 0;
  while ((end = pending_.indexOf('\n')) >= 0) {
    const QByteArray line = pending_.left(end);
    pending_.remove(0, end + 1);
    // "status N", then what the tool had to say when it could not run the request.
    const QList<QByteArray> words = line.split(' ');
    bool ok = false;
    const int status = words.size() >= 2 && words[0] == "status" ? words[1].toInt(&ok) : 0;
    const QString said =
        QString::fromLocal8Bit(line.mid(words.value(0).size() + words.value(1).size() + 2));
    Reply(ok ? std::optional<int>(status) : std::nullopt,
          QString::fromLocal8Bit(process_->readAllStandardError()) + said);
  }
}

void ToolWorker::Ended() {
  control_.Untrack(process_);
  if (busy_) {
    Reply(ExitStatusOf(*process_), QString::fromLocal8Bit(process_->readAllStandardError()));
  }
}

void ToolWorker::Reply(std::optional<int> status, const QString& said) {
  if (!busy_) return;
  busy_ = false;
  emit replied(status, said);
}

}  // namespace halcyra
