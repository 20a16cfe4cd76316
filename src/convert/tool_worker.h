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
// file the request names, and the tool answers "NUMBER status N" when it is done, NUMBER being
// the request's own. Requests may be sent while one is in hand: the tool reads the next as soon
// as it has answered, so it never waits for the job. A reply is credited by its number alone: one
// for a request no longer waiting (withdrawn, or ended by its process) is dropped. A process
// that ends or is killed while it serves a request ends that request with its own exit status;
// the requests behind it are sent again to a new process.
class ToolWorker : public QObject {
  Q_OBJECT
 public:
  ToolWorker(QString program, QString working_folder, WaitControl& control);
  ~ToolWorker() override;  // a process still running is killed
  ToolWorker(const ToolWorker&) = delete;
  ToolWorker& operator=(const ToolWorker&) = delete;

  // A number for a new request, never given before in this program (so that it may name the
  // request's own files too).
  static quint64 NewRequest();
  // Sends `request` (a number from NewRequest): `output` takes the tool's stdout and stderr,
  // `arguments` are its command line. A process is started first when none is running. False
  // when none could be started (start_error says why).
  bool Send(quint64 request, const QString& output, const QStringList& arguments);
  // The request must not run, or go on running: when the tool has it in hand or will read it
  // next, its process is killed and the other requests are sent again to a new one. No reply
  // comes for it.
  void Cancel(quint64 request);
  // Kills the process when it has `request` in hand: that request ends as killed; the ones
  // behind it go on. Should the tool have answered it meanwhile, its answer stands and no other
  // request ends by the kill.
  void Kill(quint64 request);
  // Requests sent and not yet answered.
  int pending() const { return static_cast<int>(queue_.size()); }
  // A file in `folder` that took the words of a request now ended, free for another ("" when
  // there is none): reusing it spares a file made and removed per request. GiveBack returns one
  // once its request has ended and been read (or was withdrawn).
  QString TakeWordsFile(const QString& folder);
  void GiveBackWordsFile(const QString& path);
  // Why the last process could not be started; "" when it was.
  const QString& start_error() const { return start_error_; }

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
  // Kills the process for `request` (0: for none, every request is sent again) and waits.
  void KillFor(quint64 request);
  void ResendAll();

  QString program_, working_folder_;
  WaitControl& control_;
  QProcess* process_ = nullptr;
  std::deque<Request> queue_;  // sent and not answered; the first is in hand
  // While a kill of ours is under way: the request it ends (0: none).
  std::optional<quint64> killed_for_;
  QByteArray pending_;  // reply bytes read but not yet a whole line
  QStringList free_words_;
  QString start_error_;
};

}  // namespace halcyra
