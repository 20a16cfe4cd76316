/*
 * Builds FileIdentity on Windows by opening the path with no access and reading the volume serial
 * and file index from the handle. Both public calls share one helper, which differs only in
 * whether a link is followed.
 */
#include <windows.h>

#include "sys/file_identity.h"
#include "sys/win_path.h"

namespace halcyra {
namespace {

// The volume's serial number and the file's index: what names one file on Windows.
std::optional<FileIdentity> Identity(const QString& path, bool follow) {
  if (path.isEmpty()) return std::nullopt;
  // Backup semantics let CreateFileW open a folder too; the reparse-point flag opens a link itself
  // instead of its target.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE file = ::CreateFileW(WidePath(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  // The handle is closed before the answer is checked, so it is released on failure as well.
  const bool known = ::GetFileInformationByHandle(file, &info);
  ::CloseHandle(file);
  if (!known) return std::nullopt;
  // The index comes as two 32-bit halves: high 1 and low 5 give 4294967301.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const QString& path) { return Identity(path, true); }
std::optional<FileIdentity> EntryIdentityOf(const QString& path) { return Identity(path, false); }

}  // namespace halcyra
