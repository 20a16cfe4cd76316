/*
 * Implements the Windows side of input handling. A source is opened once for reading, GetFileType
 * on that handle refuses what is not a disk file, and versions come from handle queries.
 * StageInput records the opened version, then makes a hard link at the target when the new name
 * shows the same file index. Otherwise it copies from the open handle.
 */
#include <windows.h>

#include "neighbour_file/win_text.h"
#include "sys/input_file.h"
#include "sys/runtime_error.h"
#include "sys/win_path.h"

namespace halcyra {
namespace {

using neighbour_file::ErrnoOf;

// Owns one handle and closes it on destruction unless it is INVALID_HANDLE_VALUE; copying is
// deleted, so the handle is closed once.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Handle times count 100-ns units: 3 units give 300 ns.
qint64 Nanoseconds(const LARGE_INTEGER& time) { return time.QuadPart * 100; }

// Both queries must succeed: the first gives volume, index and size, the second the write and
// change times.
std::optional<FileVersion> VersionOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO times;
  if (!::GetFileInformationByHandle(file, &info) ||
      !::GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)) {
    return std::nullopt;
  }
  return FileVersion{
      info.dwVolumeSerialNumber,
      (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
      static_cast<qint64>((static_cast<quint64>(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
      Nanoseconds(times.LastWriteTime), Nanoseconds(times.ChangeTime)};
}

HANDLE OpenToRead(const QString& path) {
  // Sharing every mode lets others read, write, rename or delete the file while it is open;
  // without backup semantics a folder does not open.
  return ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Copies what is left of `in` into the new file `target`, every write and the close checked;
// nothing stays at `target` after a failure.
void CopyInto(HANDLE in, const QString& target) {
  const std::wstring wide = WidePath(target);
  // CREATE_NEW fails when the target exists, and share mode 0 keeps others out while it is
  // written.
  HANDLE out = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) throw RuntimeError::FromErrno(ErrnoOf(::GetLastError()), true);
  DWORD error = ERROR_SUCCESS;
  char buffer[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(in, buffer, sizeof buffer, &got, nullptr)) {
      error = ::GetLastError();
      break;
    }
    if (got == 0) break;
    DWORD put = 0;
    if (!::WriteFile(out, buffer, got, &put, nullptr) || put != got) {
      // A short write whose last error is clear is taken for a full disk.
      error = put != got && ::GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : ::GetLastError();
      break;
    }
  }
  // A failed close is reported only when nothing failed before it, so the first error is the one
  // raised.
  if (!::CloseHandle(out) && error == ERROR_SUCCESS) error = ::GetLastError();
  if (error != ERROR_SUCCESS) {
    ::DeleteFileW(wide.c_str());
    throw RuntimeError::FromErrno(ErrnoOf(error), true);
  }
}

}  // namespace

InputLook ReadInputHead(const QString& path, qsizetype size, QByteArray& head) {
  const Handle in(OpenToRead(path));
  if (in.get() == INVALID_HANDLE_VALUE) {
    return {InputLook::kUnreadable,
            RuntimeError::FromErrno(ErrnoOf(::GetLastError())).description()};
  }
  // Pipes, consoles and character devices have other types and are refused before any read.
  if (::GetFileType(in.get()) != FILE_TYPE_DISK) return {InputLook::kNotRegular, {}};
  head.resize(size);
  qsizetype done = 0;
  while (done < size) {
    DWORD got = 0;
    if (!::ReadFile(in.get(), head.data() + done, static_cast<DWORD>(size - done), &got, nullptr)) {
      return {InputLook::kUnreadable,
              RuntimeError::FromErrno(ErrnoOf(::GetLastError())).description()};
    }
    if (got == 0) break;
    done += got;
  }
  head.truncate(done);
  return {InputLook::kNotTiff, {}};
}

bool RefusedAsInput(const QString& path) {
  // An empty path, or one with no attributes, is not refused; folders and devices are.
  if (path.isEmpty()) return false;
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
}

std::optional<FileVersion> VersionOf(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  Handle file(::CreateFileW(WidePath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return std::nullopt;
  return VersionOfHandle(file.get());
}

FileVersion StageInput(const QString& source, const QString& target) {
  Handle in(OpenToRead(source));
  if (in.get() == INVALID_HANDLE_VALUE) throw RuntimeError::FromErrno(ErrnoOf(::GetLastError()));
  if (::GetFileType(in.get()) != FILE_TYPE_DISK) {
    throw RuntimeError(kPathFileAccessError, QString::fromLatin1(kNotAnInputReason));
  }
  // The version is taken from the opened handle before the target is touched.
  const std::optional<FileVersion> opened = VersionOfHandle(in.get());
  if (!opened) throw RuntimeError::FromErrno(ErrnoOf(::GetLastError()));
  const std::wstring wide_target = WidePath(target);
  // CreateHardLinkW does not replace an existing name, so the target is deleted first; a missing
  // one is fine.
  if (!::DeleteFileW(wide_target.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    throw RuntimeError::FromErrno(ErrnoOf(::GetLastError()), true);
  }
  // A second name of the file that was opened: the name may lead elsewhere by now, which the
  // link would then not be.
  if (::CreateHardLinkW(wide_target.c_str(), WidePath(source).c_str(), nullptr)) {
    // A link lies on its file's volume, so the file index alone tells the file; the volume
    // serial is the drive letter's, and one volume seen through two letters (a share mapped
    // twice, wine's drives) gives two.
    const std::optional<FileVersion> linked = VersionOf(target);
    if (linked && linked->inode == opened->inode) {
      // The new name changed the file's change time.
      return VersionOfHandle(in.get()).value_or(*opened);
    }
    ::DeleteFileW(wide_target.c_str());
  }
  // Nothing has been read from the handle, so the copy starts at its first byte.
  CopyInto(in.get(), target);
  // A copy leaves the source as it was opened, so that version is returned.
  return *opened;
}

}  // namespace halcyra
