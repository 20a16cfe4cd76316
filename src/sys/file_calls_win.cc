/*
 * Windows versions of the same operations through the wide-character API. Each GetLastError code
 * is turned into an errno by ErrnoOf before it becomes a RuntimeError. Handles are closed on every
 * path, and the error code is read before CloseHandle so the close cannot replace it. The two
 * removals that must never raise ignore the result.
 */
#include <windows.h>

#include "neighbour_file/win_text.h"
#include "sys/file_calls.h"
#include "sys/runtime_error.h"
#include "sys/win_path.h"

namespace halcyra {

using neighbour_file::ErrnoOf;

bool MakePrivateFolder(const QString& path) {
  // A new folder in the user's TEMP inherits its access list, which is the user's alone.
  if (::CreateDirectoryW(WidePath(path).c_str(), nullptr)) return true;
  // Read right after the failing call, before any other call can change it.
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return false;
  throw RuntimeError::FromErrno(ErrnoOf(error), true);
}

// RemoveDirectoryW fails on a folder that is not empty, and that failure is ignored.
void RemoveEmptyFolder(const QString& path) { ::RemoveDirectoryW(WidePath(path).c_str()); }

void RemoveFileIfThere(const QString& path) {
  if (::DeleteFileW(WidePath(path).c_str())) return;
  const DWORD error = ::GetLastError();
  // A missing folder on the way also counts as the file not being there.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
  throw RuntimeError::FromErrno(ErrnoOf(error), true);
}

void RemoveFileQuietly(const QString& path) { ::DeleteFileW(WidePath(path).c_str()); }

bool IsRegularEntry(const QString& path) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  // Folders, reparse points such as links, and devices are not regular entries; a path whose
  // attributes cannot be read gives false.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

void CopyModificationTime(const QString& from, const QString& to) {
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened as well as a file, and sharing everything
  // lets the time be read while others hold the file open.
  HANDLE source = ::CreateFileW(WidePath(from).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (source == INVALID_HANDLE_VALUE) {
    throw RuntimeError::FromErrno(ErrnoOf(::GetLastError()), true);
  }
  FILETIME written{};
  // Only the last-write time is read; the creation and access slots are null.
  const bool read = ::GetFileTime(source, nullptr, nullptr, &written);
  const DWORD read_error = ::GetLastError();
  ::CloseHandle(source);
  if (!read) throw RuntimeError::FromErrno(ErrnoOf(read_error), true);
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, as
  // AT_SYMLINK_NOFOLLOW does on POSIX.
  HANDLE target = ::CreateFileW(WidePath(to).c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (target == INVALID_HANDLE_VALUE) {
    throw RuntimeError::FromErrno(ErrnoOf(::GetLastError()), true);
  }
  // The null creation and access times are left as they are.
  const bool set = ::SetFileTime(target, nullptr, nullptr, &written);
  const DWORD set_error = ::GetLastError();
  ::CloseHandle(target);
  if (!set) throw RuntimeError::FromErrno(ErrnoOf(set_error), true);
}

// Windows runs any .exe its reader may read; the folder's access list keeps others out.
void MakeProgramOfOwner(const QString& /*path*/) {}

void WriteWholeFile(const QByteArray& bytes, const QString& path, bool only_new) {
  if (path.isEmpty()) throw RuntimeError(kPathNotFound);
  // Share mode 0 keeps others from opening the file while it is written; CREATE_NEW fails on an
  // existing file, while CREATE_ALWAYS creates the file or empties it.
  HANDLE file =
      ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                    only_new ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw RuntimeError::FromErrno(ErrnoOf(::GetLastError()), true);
  const char* data = bytes.constData();
  qsizetype size = bytes.size();
  while (size > 0) {
    DWORD written = 0;
    // WriteFile takes a DWORD count, so at most 1 GiB goes per call: 3 GiB takes three calls.
    const DWORD chunk = static_cast<DWORD>(qMin<qsizetype>(size, 1 << 30));
    const bool done = ::WriteFile(file, data, chunk, &written, nullptr);
    // A success that wrote nothing would loop for ever, so it is reported as a full disk.
    if (!done || written == 0) {
      const DWORD error = done ? ERROR_DISK_FULL : ::GetLastError();
      ::CloseHandle(file);
      throw RuntimeError::FromErrno(ErrnoOf(error), true);
    }
    data += written;
    size -= written;
  }
  // A failure of the final close fails the write too.
  if (!::CloseHandle(file)) throw RuntimeError::FromErrno(ErrnoOf(::GetLastError()));
}

}  // namespace halcyra
