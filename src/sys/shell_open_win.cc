#include <windows.h>

#include <cerrno>

#include "neighbour_file/win_text.h"
#include "sys/shell_platform.h"
#include "sys/win_path.h"

namespace halcyra {

int PathErrno(const QString& path, bool folder) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return neighbour_file::ErrnoOf(::GetLastError());
  const bool is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folder && !is_folder) return ENOTDIR;
  if (!folder && is_folder) return EISDIR;
  return 0;
}

int StartErrno(const QProcess& process) {
  // Qt keeps the system's error only in words; a missing interpreter is the likely cause.
  return process.error() == QProcess::FailedToStart ? ENOENT : EIO;
}

void SetScriptCommand(QProcess& process, const QString& file, const QString& parameters) {
  // The open verb of a batch file: the command interpreter, told to run it and end. /s keeps
  // cmd from taking the outer quotes apart; the script's path is quoted whole.
  wchar_t system[MAX_PATH];
  const UINT size = ::GetSystemDirectoryW(system, MAX_PATH);
  const QString cmd = size > 0 && size < MAX_PATH
                          ? QString::fromWCharArray(system, size) + QStringLiteral("\\cmd.exe")
                          : QStringLiteral("cmd.exe");
  process.setProgram(cmd);
  QString line =
      QStringLiteral("/d /s /c \"\"") + QDir::toNativeSeparators(file) + QStringLiteral("\"");
  if (!parameters.isEmpty()) line += QLatin1Char(' ') + parameters;
  process.setNativeArguments(line + QLatin1Char('"'));
}

}  // namespace halcyra
