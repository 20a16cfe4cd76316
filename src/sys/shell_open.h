#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <set>

#include "sys/tool_process.h"

class QProcess;

namespace halcyra {

class RuntimeError;

// Window states of a started program.
enum ShowCommand : int { kHide = 0, kShowNormal = 1, kMinimize = 6 };

// Added to a failure's number when ShellOpenAndWait hands it back as its result.
inline constexpr int kObjectErrorOffset = -2147221504;
// What ShellOpen returns when the file was started.
inline constexpr int kShellStarted = 42;

// The failure raised for one of the shell's result codes 0..32.
RuntimeError ShellOpenFailure(int code);
// The shell's result code for a failure of the operating system to start a program
// (errno): not found 2, permission 5, out of memory 8, anything else 1 (the generic message).
int ShellCodeForErrno(int err);
// The window state ShellOpen starts the file with.
int EffectiveWindowState(const QString& file, int window_state, const QString& parameters,
                         const QString& folder);
// The window state ShellOpenAndWait works with: a missing or unknown state becomes 6.
int NormalizedWindowState(std::optional<int> window_state);
// ShellOpenAndWait's result for a failure of ShellOpen: the number plus the offset, or 0 when
// that does not fit 32 bits.
int WaitResultForFailure(int number);

// Starts `file` (a script) with the system shell in `process`, in `folder`. Returns
// kShellStarted; raises the failure of ShellOpenFailure when it cannot be started.
int ShellOpen(QProcess& process, const QString& file, int window_state, const QString& parameters,
              const QString& folder, const QString& verb);

// Bounds a ShellOpenAndWait and lets the caller stop it. The process runs in a process group of
// its own, so stopping kills the tools the script started as well.
class WaitControl {
 public:
  WaitControl();
  ~WaitControl();
  WaitControl(const WaitControl&) = delete;
  WaitControl& operator=(const WaitControl&) = delete;

  // A process still running after this long is killed.
  std::chrono::milliseconds time_limit{std::chrono::minutes(10)};

  // Kills every process being waited for or tracked; later waits end at once (the window
  // closes).
  void Stop();
  bool stopped() const { return stopped_; }
  // Lets waits run again after a Stop that ended a job but not the window.
  void Resume() { stopped_ = false; }
  // Processes started in the background, which Stop kills as well.
  void Track(QProcess* process);
  void Untrack(QProcess* process);
  // Whether the last wait ended by the time limit, and what its process wrote to stderr.
  bool timed_out() const { return timed_out_; }
  const QString& error_output() const { return error_output_; }

 private:
  friend int ShellOpenAndWait(const QString&, int&, const QString&, WaitControl*);
  void Kill();

  QProcess* running_ = nullptr;
  std::set<QProcess*> tracked_;
  bool stopped_ = false;
  bool timed_out_ = false;
  QString error_output_;
};

// Starts `file` with ShellOpen and waits until its process has ended, processing window events
// meanwhile. Returns the exit status, or WaitResultForFailure of a start failure. Never raises.
// `window_state` receives the state used.
int ShellOpenAndWait(const QString& file, int& window_state, const QString& folder,
                     WaitControl* control = nullptr);
int ShellOpenAndWait(const QString& file, const QString& folder, WaitControl* control = nullptr);

}  // namespace halcyra
