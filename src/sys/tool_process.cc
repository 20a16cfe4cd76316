/*
 * Starts a page tool in a group of its own: the group is prepared before the start and joined only
 * after it succeeds.
 */
#include "sys/tool_process.h"

namespace halcyra {

bool StartToolProcess(QProcess& process, const QString& program, const QStringList& arguments,
                      const QString& folder) {
  process.setProgram(program);
  process.setArguments(arguments);
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  PrepareToolGroup(process);
  process.start();
  // -1 waits with no time limit.
  if (!process.waitForStarted(-1)) return false;
  JoinOwnGroup(process);
  return true;
}

}  // namespace halcyra
