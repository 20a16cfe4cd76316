#include <signal.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "sys/tool_process.h"

namespace halcyra {

void PrepareOwnGroup(QProcess& process) {
  process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void PrepareToolGroup(QProcess& process) {
  const pid_t parent = ::getpid();
  process.setChildProcessModifier([parent] {
    ::setpgid(0, 0);
#ifdef __linux__
    // Sent when the thread that started the tool ends (the window's: with the program), and kept
    // across exec. A parent already gone before this call never sends the signal: then
    // the tool ends here, before it runs at all.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::raise(SIGKILL);
#endif
  });
}

void JoinOwnGroup(QProcess& /*process*/) {}

void KillProcessGroup(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  const qint64 pid = process.processId();
  if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
  process.kill();
}

std::optional<int> ExitStatusOf(const QProcess& process) {
  if (process.error() == QProcess::FailedToStart) return std::nullopt;
  // Killed: Qt gives the signal's number as the exit code.
  if (process.exitStatus() == QProcess::CrashExit) return 128 + process.exitCode();
  return process.exitCode();
}

}  // namespace halcyra
