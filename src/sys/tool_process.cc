#include "sys/tool_process.h"

#include <unistd.h>

namespace halcyra {

bool StartToolProcess(QProcess& process, const QString& program, const QStringList& arguments,
                      const QString& folder) {
  process.setProgram(program);
  process.setArguments(arguments);
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.setChildProcessModifier([] { ::setpgid(0, 0); });
  process.start();
  return process.waitForStarted(-1);
}

std::optional<int> ExitStatusOf(const QProcess& process) {
  if (process.error() == QProcess::FailedToStart) return std::nullopt;
  // Killed: Qt gives the signal's number as the exit code.
  if (process.exitStatus() == QProcess::CrashExit) return 128 + process.exitCode();
  return process.exitCode();
}

}  // namespace halcyra
