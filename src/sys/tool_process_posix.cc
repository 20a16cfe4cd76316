#include <signal.h>
#include <unistd.h>

#include "sys/tool_process.h"

namespace halcyra {

void PrepareOwnGroup(QProcess& process) {
  process.setChildProcessModifier([] { ::setpgid(0, 0); });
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
