#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace halcyra {

// Starts `program` with `arguments` in `folder`, without a shell, in a process group of its own
// (so that a kill reaches whatever it starts); its stdin, stdout and stderr are pipes. False when
// it could not be started (the process's errorString says why).
bool StartToolProcess(QProcess& process, const QString& program, const QStringList& arguments,
                      const QString& folder);

// The exit status of a process that has ended, as a shell would give it: its own status, or
// 128 + N for one killed by signal N; none when it never started.
std::optional<int> ExitStatusOf(const QProcess& process);

}  // namespace halcyra
