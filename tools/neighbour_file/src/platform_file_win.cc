#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "neighbour_file/hidden_neighbour.h"
#include "neighbour_file/platform_file.h"
#include "neighbour_file/win_text.h"

namespace halcyra::neighbour_file {

const char kPathSeparators[] = "/\\";

bool RemoveFile(const char* path) {
  if (::DeleteFileW(Wide(path).c_str())) return true;
  errno = ErrnoOf(::GetLastError());
  return false;
}

bool ReplaceFile(const char* from, const char* to) {
  // Written through, so the target is whole before the call returns, as a rename is here.
  if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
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

}  // namespace halcyra::neighbour_file
