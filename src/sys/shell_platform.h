#pragma once

// What starting a script differs in between the platforms (shell_open_posix.cc,
// shell_open_win.cc), for ShellOpen only.

#include <QProcess>
#include <QString>

namespace halcyra {

// The errno of a path the shell cannot run: the file must be readable, the folder enterable.
int PathErrno(const QString& path, bool folder);
// Why the start of `process` failed, as an errno value.
int StartErrno(const QProcess& process);
// Makes `process` run the script `file` with `parameters` through the system's interpreter.
void SetScriptCommand(QProcess& process, const QString& file, const QString& parameters);

}  // namespace halcyra
