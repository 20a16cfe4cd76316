/*
 * Implements the POSIX side of input handling. Each source is opened once without blocking, and
 * fstat on that descriptor decides whether it is a regular input, so the check and the read
 * concern one file. StageInput gives the target a hard link to that file, confirmed by device and
 * inode, and otherwise copies from the open descriptor.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sys/input_file.h"
#include "sys/input_mode_posix.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/unique_fd.h"

namespace halcyra {
namespace {

qint64 Nanoseconds(const timespec& t) {
  // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
  return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileVersion VersionOfStat(const struct stat& st) {
  return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino),
          static_cast<qint64>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// Copies what is left of `in` into the new file `target`, every write and the close checked.
void CopyInto(int in, const QByteArray& target) {
  UniqueFd out(
      ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (out.get() < 0) throw RuntimeError::FromErrno(errno, true);
  try {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(in, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw RuntimeError::FromErrno(errno);
      }
      if (got == 0) break;
      // write may take fewer bytes than asked, so the rest of each chunk is written until all of
      // it is out.
      for (ssize_t done = 0; done < got;) {
        const ssize_t put = ::write(out.get(), buffer + done, static_cast<size_t>(got - done));
        if (put < 0 && errno == EINTR) continue;
        // A write that takes no bytes sets no errno, so it is reported as a full device.
        if (put <= 0) throw RuntimeError::FromErrno(put < 0 ? errno : ENOSPC, true);
        done += put;
      }
    }
    // release() hands the descriptor over so UniqueFd does not close it again; close can still
    // fail for data not yet written.
    if (::close(out.release()) != 0) throw RuntimeError::FromErrno(errno, true);
  } catch (...) {
    ::unlink(target.constData());
    throw;
  }
}

}  // namespace

bool RefusedAsInput(const QString& path) {
  struct stat st;
  // A path that stat cannot examine is not refused.
  return !path.isEmpty() && ::stat(Native(path).constData(), &st) == 0 &&
         !MayBeInputMode(st.st_mode);
}

InputLook ReadInputHead(const QString& path, qsizetype size, QByteArray& head) {
  // O_NONBLOCK keeps a pipe's open from waiting for a writer; O_NOCTTY keeps a terminal from
  // becoming the controlling one.
  UniqueFd in(::open(Native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (in.get() < 0) return {InputLook::kUnreadable, RuntimeError::FromErrno(errno).description()};
  struct stat opened;
  if (::fstat(in.get(), &opened) != 0) {
    return {InputLook::kUnreadable, RuntimeError::FromErrno(errno).description()};
  }
  if (!MayBeInputMode(opened.st_mode)) return {InputLook::kNotRegular, {}};
  // The buffer is sized for the full request and cut back to what was read: a 2-byte file asked
  // for 4 ends with 2.
  head.resize(size);
  qsizetype done = 0;
  while (done < size) {
    const ssize_t got = ::read(in.get(), head.data() + done, static_cast<size_t>(size - done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {InputLook::kUnreadable, RuntimeError::FromErrno(errno).description()};
    if (got == 0) break;
    done += got;
  }
  head.truncate(done);
  return {InputLook::kNotTiff, {}};
}

std::optional<FileVersion> VersionOf(const QString& path) {
  struct stat st;
  if (path.isEmpty() || ::stat(Native(path).constData(), &st) != 0) return std::nullopt;
  return VersionOfStat(st);
}

FileVersion StageInput(const QString& source, const QString& target) {
  const QByteArray native_source = Native(source);
  const QByteArray native_target = Native(target);
  // Without O_NONBLOCK the open of a pipe would wait for a writer.
  UniqueFd in(::open(native_source.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (in.get() < 0) throw RuntimeError::FromErrno(errno);
  struct stat opened;
  if (::fstat(in.get(), &opened) != 0) throw RuntimeError::FromErrno(errno);
  if (!MayBeInputMode(opened.st_mode)) {
    throw RuntimeError(kPathFileAccessError, QString::fromLatin1(kNotAnInputReason));
  }
  // linkat fails when the target name exists, so the name is cleared first; a target that was not
  // there is fine.
  if (::unlink(native_target.constData()) != 0 && errno != ENOENT) {
    throw RuntimeError::FromErrno(errno, true);
  }
  // A second name of the file that was opened: the name may lead elsewhere by now, which the
  // link would then not be.
  if (::linkat(AT_FDCWD, native_source.constData(), AT_FDCWD, native_target.constData(),
               AT_SYMLINK_FOLLOW) == 0) {
    struct stat linked;
    // The new name must lead to the opened file; the second fstat picks up the change time that
    // the link altered.
    if (::stat(native_target.constData(), &linked) == 0 && linked.st_dev == opened.st_dev &&
        linked.st_ino == opened.st_ino && ::fstat(in.get(), &opened) == 0) {
      return VersionOfStat(opened);
    }
    ::unlink(native_target.constData());
  }
  // Nothing has been read from the descriptor, so the copy starts at the file's first byte.
  CopyInto(in.get(), native_target);
  return VersionOfStat(opened);
}

}  // namespace halcyra
