#include "convert/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "convert/output_file_testing.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/temporary_neighbour.h"
#include "sys/unique_fd.h"

namespace halcyra {
namespace {

OutputWriteFunction g_write = &::write;

void WriteAll(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t done = g_write(fd, data, static_cast<std::size_t>(size));
    if (done < 0) {
      if (errno == EINTR) continue;
      throw RuntimeError::FromErrno(errno, true);
    }
    // A write that takes nothing at all would loop for ever; the disk is full.
    if (done == 0) throw RuntimeError::FromErrno(ENOSPC, true);
    data += done;
    size -= done;
  }
}

bool SameFile(const QByteArray& a, const QByteArray& b) {
  struct stat sa;
  struct stat sb;
  return ::stat(a.constData(), &sa) == 0 && ::stat(b.constData(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

OutputWriteFunction SetOutputWriteFunctionForTesting(OutputWriteFunction write) {
  const OutputWriteFunction old = g_write;
  g_write = write != nullptr ? write : &::write;
  return old;
}

namespace {

// Writes the rest of the file open as `in` to a new file under `temporary`, every write, the
// sync and the close checked. The file gets the permissions of `old_target` when given, else
// the usual ones of a new file.
void WriteCopy(int in, TemporaryNeighbour& temporary, const struct stat* old_target) {
  // Created with the usual permissions of a new file (the umask applies).
  UniqueFd out(temporary.MakeUnder([](const char* path) {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  }));
  if (out.get() < 0) throw RuntimeError::FromErrno(errno, true);
  if (old_target != nullptr && ::fchmod(out.get(), old_target->st_mode & 0777) != 0) {
    throw RuntimeError::FromErrno(errno, true);
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw RuntimeError::FromErrno(errno);
    }
    if (got == 0) break;
    WriteAll(out.get(), buffer, got);
  }
  // A full disk or a failing device may only show at the sync or the close.
  if (::fsync(out.get()) != 0) throw RuntimeError::FromErrno(errno, true);
  if (::close(out.release()) != 0) throw RuntimeError::FromErrno(errno, true);
}

// Renames `from` to `to` unless `to` exists, in one step. 0 when done, else the errno value:
// EEXIST when `to` is taken, EXDEV across file systems.
int RenameWithoutReplacing(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // A file system without that kind of rename (some network ones): a new link never replaces.
  if (::link(from, to) == 0) {
    ::unlink(from);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
  // Nor links: the name is first made ours, exclusively, and then our own empty file replaced.
  const int placeholder = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (placeholder < 0) return errno;
  ::close(placeholder);
  if (::rename(from, to) == 0) return 0;
  const int err = errno;
  ::unlink(to);
  return err;
}

}  // namespace

void ReplaceFileAtomically(const QString& source, const QString& target) {
  const QByteArray native_target = Native(target);
  UniqueFd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw RuntimeError::FromErrno(errno);
  if (SameFile(Native(source), native_target)) return;  // it is already there

  struct stat old_target;
  const bool replacing =
      ::stat(native_target.constData(), &old_target) == 0 && S_ISREG(old_target.st_mode);
  TemporaryNeighbour temporary(target);
  // A replaced file's own permissions are carried over.
  WriteCopy(in.get(), temporary, replacing ? &old_target : nullptr);
  if (::rename(temporary.path(), native_target.constData()) != 0) {
    throw RuntimeError::FromErrno(errno, true);
  }
  temporary.Keep();
}

bool MoveIfFree(const QString& source, const QString& target) {
  const QByteArray native_source = Native(source);
  const QByteArray native_target = Native(target);
  const int err = RenameWithoutReplacing(native_source.constData(), native_target.constData());
  if (err == 0) return true;
  if (err == EEXIST) return false;
  if (err != EXDEV) throw RuntimeError::FromErrno(err, true);
  // Across file systems: a copy beside the target, put there the same way.
  UniqueFd in(::open(native_source.constData(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw RuntimeError::FromErrno(errno);
  struct stat existing;
  if (::lstat(native_target.constData(), &existing) == 0) return false;  // saves the copy
  TemporaryNeighbour temporary(target);
  WriteCopy(in.get(), temporary, nullptr);
  const int put = RenameWithoutReplacing(temporary.path(), native_target.constData());
  if (put == EEXIST) return false;
  if (put != 0) throw RuntimeError::FromErrno(put, true);
  temporary.Keep();
  return true;
}

void MoveReplacing(const QString& source, const QString& target) {
  if (::rename(Native(source).constData(), Native(target).constData()) == 0) return;
  // Across file systems (and wherever else a rename is refused) the copy says what is wrong.
  ReplaceFileAtomically(source, target);
}

void LinkOrCopy(const QString& source, const QString& target) {
  const QByteArray native_source = Native(source);
  const QByteArray native_target = Native(target);
  if (SameFile(native_source, native_target)) return;
  // Linked under a new name and renamed over the target, so an old target stays until then.
  TemporaryNeighbour temporary(target);
  const int linked = temporary.MakeUnder([&](const char* path) {
    return ::linkat(AT_FDCWD, native_source.constData(), AT_FDCWD, path, AT_SYMLINK_FOLLOW);
  });
  if (linked == 0) {
    if (::rename(temporary.path(), native_target.constData()) == 0) {
      temporary.Keep();
      return;
    }
  }
  ReplaceFileAtomically(source, target);
}

}  // namespace halcyra
