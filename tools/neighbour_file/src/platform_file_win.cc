#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>

#include "neighbour_file/hidden_neighbour.h"
#include "neighbour_file/platform_file.h"
#include "neighbour_file/win_text.h"

namespace halcyra::neighbour_file {

const char kPathSeparators[] = "/\\";

std::filesystem::path PathOf(const std::string& text) { return WideText(text.c_str()); }

std::string TextOf(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(std::max(size, 0)), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), text.data(),
                          size, nullptr, nullptr);
  }
  return text;
}

bool RemoveFile(const char* path) {
  if (::DeleteFileW(Wide(path).c_str())) return true;
  errno = ErrnoOf(::GetLastError());
  return false;
}

bool RenameReplacing(const char* from, const char* to) {
  // Written through, so the target is whole before the call returns, as a rename is here.
  if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  errno = ErrnoOf(::GetLastError());
  return false;
}

int OpenForReading(const char* path) {
  // Every kind of sharing (the C runtime's open leaves out delete): the file may be a second
  // name of a user's original, which stays free to be saved over, renamed or deleted.
  const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(::GetLastError());
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) ::CloseHandle(file);
  return fd;
}

bool ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::size_t done = 0;
  while (done < size) {
    // The offset goes with each read, as pread's does.
    OVERLAPPED at{};
    const std::uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(handle, static_cast<char*>(buffer) + done, want, &got, &at) || got == 0) {
      return false;
    }
    done += got;
  }
  return true;
}

std::optional<std::uint64_t> FreeBytesIn(const char* folder) {
  ULARGE_INTEGER free_to_caller{};
  if (!::GetDiskFreeSpaceExW(Wide(folder).c_str(), &free_to_caller, nullptr, nullptr)) {
    return std::nullopt;
  }
  return free_to_caller.QuadPart;
}

bool MakeSecondName(const char* existing, const char* name) {
  if (::CreateHardLinkW(Wide(name).c_str(), Wide(existing).c_str(), nullptr)) return true;
  errno = ErrnoOf(::GetLastError());
  return false;
}

int CreateNewFile(const char* path) {
  const std::wstring wide = Wide(path);
  // Read access too: libtiff reads back what it wrote. Binary: no line ends are changed.
  const int fd = ::_wopen(wide.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
  // Hidden, as its leading dot keeps it out of listings elsewhere.
  if (fd >= 0) ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN);
  return fd;
}

void CloseFile(int fd) { ::_close(fd); }

void RevealFile(const char* path) {
  // Archive is what a new file gets: the JPEG shows in Explorer, dir and the file dialogs.
  ::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_ARCHIVE);
}

}  // namespace halcyra::neighbour_file
