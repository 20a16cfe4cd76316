#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

namespace halcyra {

class WaitControl;

// One tool program kept running to serve one request after another (`TOOL -serve`), so that a
// page costs no process start: each request is the tool's command line, its output goes to a
// file the request names, and the tool answers "status N" when it is done. Requests may be sent
// while one is in hand: the tool reads the next as soon as it has answered, so it never waits
// for the job. A process that ends or is killed while it serves a request ends that request with
// its own exit status; the requests behind it are sent again to a new process.
class ToolWorker : public QObject {
  Q_OBJECT
 public:
  ToolWorker(QString program, QString working_folder, WaitControl& control);
  ~ToolWorker() override;  // a process still running is killed
  ToolWorker(const ToolWorker&) = delete;
  ToolWorker& operator=(const ToolWorker&) = delete;

  // Sends a request: `output` takes the tool's stdout and stderr, `arguments` are its command
  // line. A process is started first when none is running. Returns the request's number, or 0
  // when no process could be started (start_error says why).
  quint64 Send(const QString& output, const QStringList& arguments);
  // The request must not run, or go on running: when the tool has it in hand or will read it
  // next, its process is killed and the other requests are sent again to a new one. No reply
  // comes for it.
  void Cancel(quint64 request);
  // Kills the process: the request in hand ends as killed; the ones behind it go on.
  void Kill();
  // Requests sent and not yet answered.
  int pending() const { return static_cast<int>(queue_.size()); }
  // Why the last process could not be started; "" when it was.
  const QString& start_error() const { return start_error_; }
  // A number that goes up with every call, for names a request may take in turn.
  quint64 NextTurn() { return turns_++; }

 signals:
  // The tool has begun `request` (it had been waiting behind another).
  void began(quint64 request);
  // `request` has ended: its exit status (none when the tool never started) and what the tool
  // said about it outside the request's output file.
  void replied(quint64 request, std::optional<int> status, const QString& said);

 private:
  struct Request {
    quint64 id;
    QString output;
    QStringList arguments;
  };
  bool EnsureRunning();
  bool Write(const Request& request);
  void ReadReplies();
  void Ended();
  // Kills the process without a failure of the request in hand: it is sent again.
  void Restart();
  void ResendAll();

  QString program_, working_folder_;
  WaitControl& control_;
  QProcess* process_ = nullptr;
  std::deque<Request> queue_;  // sent and not answered; the first is in hand
  bool restarting_ = false;    // the process is killed to drop a request, not for a failure
  quint64 next_id_ = 1;
  quint64 turns_ = 0;
  QByteArray pending_;  // reply bytes read but not yet a whole line
  QString start_error_;
};

}  // namespace halcyra
