#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace halcyra {

// What a program file's name ends with here: ".exe" on Windows, nothing elsewhere.
#ifdef _WIN32
inline const QString kProgramSuffix = QStringLiteral(".exe");
#else
inline const QString kProgramSuffix;
#endif

// Starts `program` with `arguments` in `folder`, without a shell, in a group of its own (so
// that a kill reaches whatever it starts); its stdin, stdout and stderr are pipes. False when
// it could not be started (the process's errorString says why).
bool StartToolProcess(QProcess& process, const QString& program, const QStringList& arguments,
                      const QString& folder);

// The two halves of a start in a group of its own, for callers that start `process`
// themselves: before the start, and after a start that succeeded. The group is a process group
// here and a job object on Windows, which the process joins before it runs its first
// instruction.
void PrepareOwnGroup(QProcess& process);
void JoinOwnGroup(QProcess& process);
// PrepareOwnGroup for a page tool, which also ends when this program does, however it ends (a
// kill -9 included), so that no tool goes on alone with no time limit: here the system sends
// the tool SIGKILL when its parent is gone; on Windows the job, closed with this program, ends
// it.
void PrepareToolGroup(QProcess& process);

// Kills `process` and every process of its group (whatever it started).
void KillProcessGroup(QProcess& process);

// The exit status of a process that has ended, as a shell would give it: its own status, or
// 128 + N for one killed by signal N (on Windows: 128 + 9 for one killed by the job, 128 + 11
// for one ended by an exception such as an access violation); none when it never started.
std::optional<int> ExitStatusOf(const QProcess& process);

}  // namespace halcyra
