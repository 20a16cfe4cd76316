#include "sys/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/unique_fd.h"

namespace halcyra {
namespace {

InputIdentity IdentityOfStat(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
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
      for (ssize_t done = 0; done < got;) {
        const ssize_t put = ::write(out.get(), buffer + done, static_cast<size_t>(got - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw RuntimeError::FromErrno(put < 0 ? errno : ENOSPC, true);
        done += put;
      }
    }
    if (::close(out.release()) != 0) throw RuntimeError::FromErrno(errno, true);
  } catch (...) {
    ::unlink(target.constData());
    throw;
  }
}

}  // namespace

bool RefusedAsInput(const QString& path) {
  struct stat st;
  return !path.isEmpty() && ::stat(Native(path).constData(), &st) == 0 &&
         !MayBeInputMode(st.st_mode);
}

bool InputIdentity::SameButChangeTime(const InputIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified);
}

bool InputIdentity::operator==(const InputIdentity& other) const {
  return SameButChangeTime(other) && SameTime(changed, other.changed);
}

std::optional<InputIdentity> InputIdentityOf(const QString& path) {
  struct stat st;
  if (path.isEmpty() || ::stat(Native(path).constData(), &st) != 0) return std::nullopt;
  return IdentityOfStat(st);
}

InputIdentity StageInput(const QString& source, const QString& target) {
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
  if (::unlink(native_target.constData()) != 0 && errno != ENOENT) {
    throw RuntimeError::FromErrno(errno, true);
  }
  // A second name of the file that was opened: the name may lead elsewhere by now, which the
  // link would then not be.
  if (::linkat(AT_FDCWD, native_source.constData(), AT_FDCWD, native_target.constData(),
               AT_SYMLINK_FOLLOW) == 0) {
    struct stat linked;
    if (::stat(native_target.constData(), &linked) == 0 && linked.st_dev == opened.st_dev &&
        linked.st_ino == opened.st_ino && ::fstat(in.get(), &opened) == 0) {
      return IdentityOfStat(opened);
    }
    ::unlink(native_target.constData());
  }
  CopyInto(in.get(), native_target);
  return IdentityOfStat(opened);
}

}  // namespace halcyra
