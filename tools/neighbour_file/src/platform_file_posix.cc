/*
 * POSIX side of the platform file calls. Each is a thin wrapper on one system call, with failures
 * left in errno as the header says. Paths are plain bytes here, so PathOf and TextOf do no
 * conversion.
 */
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "neighbour_file/hidden_neighbour.h"
#include "neighbour_file/platform_file.h"

namespace halcyra::neighbour_file {

const char kPathSeparators[] = "/";

std::filesystem::path PathOf(const std::string& text) { return text; }

std::string TextOf(const std::filesystem::path& path) { return path.string(); }

bool RemoveFile(const char* path) { return ::unlink(path) == 0; }

bool RenameReplacing(const char* from, const char* to) { return std::rename(from, to) == 0; }

int OpenForReading(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }

bool ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
  std::size_t done = 0;
  // The loop asks again for whatever is still missing, since pread may return fewer bytes than
  // asked.
  while (done < size) {
    const ssize_t got = ::pread(fd, static_cast<char*>(buffer) + done, size - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before `size` bytes were read, which counts as a short read.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<std::uint64_t> FreeBytesIn(const char* folder) {
  struct statvfs info {};
  if (::statvfs(folder, &info) != 0) return std::nullopt;
  // f_bavail counts the blocks free to unprivileged users, in units of f_frsize bytes.
  const std::uint64_t blocks = info.f_bavail;
  const std::uint64_t size = info.f_frsize;
  // Saturating: a huge file system must not wrap around to little room.
  if (size != 0 && blocks > UINT64_MAX / size) return UINT64_MAX;
  return blocks * size;
}

bool MakeSecondName(const char* existing, const char* name) {
  // With AT_SYMLINK_FOLLOW, the new name refers to a link's target rather than to the link itself.
  return ::linkat(AT_FDCWD, existing, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
}

// O_EXCL fails with EEXIST when the name is already taken, and O_NOFOLLOW refuses a symbolic link
// as the last name.
int CreateNewFile(const char* path) {
  // Read access too: libtiff reads back what it wrote.
  return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
}

void CloseFile(int fd) { ::close(fd); }

// CreateNewFile sets no attribute here, so there is nothing to undo.
void RevealFile(const char* /*path*/) {}

}  // namespace halcyra::neighbour_file
