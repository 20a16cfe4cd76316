#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "neighbour_file/hidden_neighbour.h"
#include "sys/output_file.h"
#include "sys/output_file_testing.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/unique_fd.h"

namespace halcyra {
namespace {

using neighbour_file::HiddenNeighbour;

OutputWriteFunction g_write = &::write;

int SystemRenameat2(int from_folder, const char* from, int to_folder, const char* to,
                    unsigned int flags) {
  return ::renameat2(from_folder, from, to_folder, to, flags);
}

const OutputSystemCalls kSystemCalls{&SystemRenameat2, &::link, &::fchmod};
OutputSystemCalls g_calls = kSystemCalls;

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

OutputSystemCalls SetOutputSystemCallsForTesting(const OutputSystemCalls& calls) {
  const OutputSystemCalls old = g_calls;
  g_calls.renameat2 = calls.renameat2 != nullptr ? calls.renameat2 : kSystemCalls.renameat2;
  g_calls.link = calls.link != nullptr ? calls.link : kSystemCalls.link;
  g_calls.fchmod = calls.fchmod != nullptr ? calls.fchmod : kSystemCalls.fchmod;
  return old;
}

namespace {

// Writes the rest of the file open as `in` to a new file beside the target, every write, the
// sync and the close checked. The file gets the permissions of `old_target` when given and the
// file system keeps permissions, else the usual ones of a new file.
void WriteCopy(int in, HiddenNeighbour& temporary, const struct stat* old_target) {
  UniqueFd out(temporary.Make());
  if (out.get() < 0) throw RuntimeError::FromErrno(errno, true);
  // Several file systems have no permissions to set (FAT through FUSE answers "Function not
  // implemented"); the copy is no less whole for that.
  if (old_target != nullptr) g_calls.fchmod(out.get(), old_target->st_mode & 0777);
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

bool SameIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Renames `from` to `to` through an empty file of ours made at `to` first: the name is taken
// exclusively, so that a file there is never replaced, and the rename then replaces only our
// own empty file. Before the rename, and before removing the empty file again after a failure,
// `to` is checked to still be that file. Used where the file system has neither a rename that
// refuses to replace nor links.
int RenameOverOwnPlaceholder(const char* from, const char* to) {
  UniqueFd placeholder(neighbour_file::CreateNewFile(to));
  if (placeholder.get() < 0) return errno;
  struct stat own;
  struct stat there;
  const auto still_ours = [&] {
    return ::fstat(placeholder.get(), &own) == 0 && ::lstat(to, &there) == 0 &&
           S_ISREG(there.st_mode) && there.st_size == 0 && SameIdentity(own, there);
  };
  if (!still_ours()) return EEXIST;  // someone else's file is there now; it stays
  if (::rename(from, to) == 0) return 0;
  const int err = errno;
  if (still_ours()) ::unlink(to);
  return err;
}

// Renames `from` to `to` unless `to` exists, in one step. 0 when done, else the errno value:
// EEXIST when `to` is taken, EXDEV across file systems.
int RenameWithoutReplacing(const char* from, const char* to) {
  if (g_calls.renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // A file system without that kind of rename (some network and FUSE ones): a new link never
  // replaces.
  if (g_calls.link(from, to) == 0) {
    ::unlink(from);
    return 0;
  }
  // Nor links (FAT answers "Operation not permitted", FUSE without them "Function not
  // implemented").
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return errno;
  return RenameOverOwnPlaceholder(from, to);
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
  HiddenNeighbour temporary(native_target.toStdString());
  // A replaced file's own permissions are carried over.
  WriteCopy(in.get(), temporary, replacing ? &old_target : nullptr);
  if (!temporary.Rename()) throw RuntimeError::FromErrno(errno, true);
}

bool MoveIfFree(const QString& source, const QString& target) {
  const QByteArray native_source = Native(source);
  const QByteArray native_target = Native(target);
  const int err = RenameWithoutReplacing(native_source.constData(), native_target.constData());
  if (err == 0) return true;
  if (err == EEXIST) return false;
  // A missing file names no side: the source's own absence, else the target's folder.
  if (err != EXDEV) throw RuntimeError::FromErrno(err, PathLeadsSomewhere(source));
  // Across file systems: a copy beside the target, put there the same way.
  UniqueFd in(::open(native_source.constData(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw RuntimeError::FromErrno(errno);
  struct stat existing;
  if (::lstat(native_target.constData(), &existing) == 0) return false;  // saves the copy
  HiddenNeighbour temporary(native_target.toStdString());
  WriteCopy(in.get(), temporary, nullptr);
  const int put = RenameWithoutReplacing(temporary.path().c_str(), native_target.constData());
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
  HiddenNeighbour temporary(native_target.toStdString());
  const int linked = temporary.MakeWith([&](const char* path) {
    return ::linkat(AT_FDCWD, native_source.constData(), AT_FDCWD, path, AT_SYMLINK_FOLLOW);
  });
  if (linked == 0 && temporary.Rename()) return;
  ReplaceFileAtomically(source, target);
}

}  // namespace halcyra
