/*
 * Turns why a path cannot be run, or why a QProcess failed to start, into an errno value, and
 * points a QProcess at /bin/sh to run a script.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sys/path_helpers.h"
#include "sys/shell_platform.h"

namespace halcyra {

int PathErrno(const QString& path, bool folder) {
  struct stat st;
  if (::stat(Native(path).constData(), &st) != 0) return errno;
  if (folder && !S_ISDIR(st.st_mode)) return ENOTDIR;
  if (!folder && S_ISDIR(st.st_mode)) return EISDIR;
  // A folder must be searchable and a file only readable, since sh reads the script and no execute
  // bit is needed.
  return ::access(Native(path).constData(), folder ? X_OK : R_OK) == 0 ? 0 : errno;
}

// QProcess tells why a start failed only in words; the words end with the system's text.
int StartErrno(const QProcess& process) {
  const QString text = process.errorString();
  // The first errno whose strerror text appears in the message wins; EIO when none does.
  for (int err : {ENOENT, ENOTDIR, EACCES, EPERM, ENOMEM, EAGAIN}) {
    if (text.contains(QString::fromLocal8Bit(std::strerror(err)))) return err;
  }
  return EIO;
}

void SetScriptCommand(QProcess& process, const QString& file, const QString& parameters) {
  // A leading '-' would read as an sh option: '-run.sh' becomes './-run.sh'.
  QStringList arguments{file.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + file : file};
  arguments += QProcess::splitCommand(parameters);
  process.setProgram(QStringLiteral("/bin/sh"));
  process.setArguments(arguments);
}

}  // namespace halcyra
