/*
 * POSIX versions of the plain file operations, each a direct system call whose errno becomes a
 * RuntimeError. The two removals that must never raise ignore the call's result.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sys/file_calls.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"

namespace halcyra {

bool MakePrivateFolder(const QString& path) {
  // The umask can only narrow 0700, so the folder is never wider than owner-only.
  if (::mkdir(Native(path).constData(), 0700) == 0) return true;
  if (errno == EEXIST) return false;
  throw RuntimeError::FromErrno(errno, true);
}

void RemoveEmptyFolder(const QString& path) { ::rmdir(Native(path).constData()); }

void RemoveFileIfThere(const QString& path) {
  if (::unlink(Native(path).constData()) != 0 && errno != ENOENT) {
    throw RuntimeError::FromErrno(errno, true);
  }
}

void RemoveFileQuietly(const QString& path) { ::unlink(Native(path).constData()); }

bool IsRegularEntry(const QString& path) {
  struct stat st;
  return ::lstat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void CopyModificationTime(const QString& from, const QString& to) {
  struct stat st;
  if (::stat(Native(from).constData(), &st) != 0) throw RuntimeError::FromErrno(errno, true);
  // times[0] is the access time, which UTIME_OMIT leaves as it is; times[1] copies the source's
  // modification time, nanoseconds included.
  const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  // The source is followed by stat, but AT_SYMLINK_NOFOLLOW sets the time of a link at `to` itself
  // rather than of its target.
  if (::utimensat(AT_FDCWD, Native(to).constData(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw RuntimeError::FromErrno(errno, true);
  }
}

void MakeProgramOfOwner(const QString& path) {
  if (::chmod(Native(path).constData(), 0700) != 0) throw RuntimeError::FromErrno(errno);
}

void WriteWholeFile(const QByteArray& bytes, const QString& path, bool only_new) {
  if (path.isEmpty()) throw RuntimeError(kPathNotFound);
  // O_EXCL with O_CREAT makes any existing entry fail with EEXIST, even a link; otherwise O_TRUNC
  // empties the file. O_CLOEXEC keeps the descriptor out of child processes.
  const int flags = O_WRONLY | O_CLOEXEC | O_CREAT | (only_new ? O_EXCL : O_TRUNC);
  const int fd = ::open(Native(path).constData(), flags, 0644);
  if (fd < 0) throw RuntimeError::FromErrno(errno, true);
  const char* data = bytes.constData();
  qsizetype size = bytes.size();
  // write may take fewer bytes than asked, so the loop moves on by what it took: of 10 bytes with
  // 4 written, 6 are left for the next call.
  while (size > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
    // A write cut short by a signal before any byte went is tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      // errno is saved first because close may overwrite it.
      const int err = errno;
      ::close(fd);
      throw RuntimeError::FromErrno(err);
    }
    data += written;
    size -= written;
  }
  // An error that shows only at close still fails the call.
  if (::close(fd) != 0) throw RuntimeError::FromErrno(errno);
}

}  // namespace halcyra
