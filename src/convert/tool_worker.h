#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace halcyra {

class WaitControl;

// One tool program kept running to serve one request after another (`TOOL -serve`), so that a
// page costs no process start: each request is the tool's command line, its output goes to a
// file the request names, and the tool answers "status N" when it is done. A process that ends
// or is killed while it serves a request ends that request with its own exit status; the next
// request starts a new process.
class ToolWorker : public QObject {
  Q_OBJECT
 public:
  ToolWorker(QString program, QString working_folder, WaitControl& control);
  ~ToolWorker() override;  // a process still running is killed
  ToolWorker(const ToolWorker&) = delete;
  ToolWorker& operator=(const ToolWorker&) = delete;

  // Sends a request: `output` takes the tool's stdout and stderr, `arguments` are its command
  // line. A process is started first when none is running; false when none could be (the
  // request has then ended: `replied` was emitted without a status).
  bool Send(const QString& output, const QStringList& arguments);
  // Kills the process; the request in hand ends as killed.
  void Kill();
  bool busy() const { return busy_; }
  // Why the last process could not be started; "" when it was.
  const QString& start_error() const { return start_error_; }

 signals:
  // The request in hand has ended: its exit status (none when the tool never started) and what
  // the tool said about it outside the request's output file.
  void replied(std::optional<int> status, const QString& said);

 private:
  bool EnsureRunning();
  void ReadReplies();
  void Ended();
  void Reply(std::optional<int> status, const QString& said);

  QString program_, working_folder_;
  WaitControl& control_;
  QProcess* process_ = nullptr;
  bool busy_ = false;
  QByteArray pending_;  // reply bytes read but not yet a whole line
  QString start_error_;
};

}  // namespace halcyra
