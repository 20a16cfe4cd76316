#include "convert/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>

#include "convert/output_file_testing.h"
#include "sys/runtime_error.h"
#include "sys/unique_fd.h"

namespace halcyra {
namespace {

OutputWriteFunction g_write = &::write;

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// A temporary name next to the target; the file made under it is removed again unless kept.
// The name is short and has nothing of the target's, so that a target whose name is as long as
// the file system allows still has a temporary neighbour.
class TemporaryNeighbour {
 public:
  explicit TemporaryNeighbour(const QString& target) {
    // Hidden, so that no listing of the folder counts it as a file of its own.
    stem_ = Native(QFileInfo(target).path() + QStringLiteral("/.hc"));
  }
  ~TemporaryNeighbour() {
    if (made_) ::unlink(path_.constData());
  }
  TemporaryNeighbour(const TemporaryNeighbour&) = delete;
  TemporaryNeighbour& operator=(const TemporaryNeighbour&) = delete;

  // Runs `make` (open or link under path(), returning -1 with errno on failure) on fresh names
  // until one is free. Returns what `make` returned last.
  template <typename Make>
  int MakeUnder(Make make) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0;; ++attempt) {
      path_ = stem_;
      for (int i = 0; i < 8; ++i) {
        path_ += kLetters[QRandomGenerator::global()->bounded(int{sizeof kLetters} - 1)];
      }
      const int result = make(path_.constData());
      if (result >= 0 || errno != EEXIST || attempt == 100) {
        made_ = result >= 0;
        return result;
      }
    }
  }
  void Keep() { made_ = false; }
  const char* path() const { return path_.constData(); }

 private:
  QByteArray stem_;
  QByteArray path_;
  bool made_ = false;
};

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

void ReplaceFileAtomically(const QString& source, const QString& target) {
  const QByteArray native_target = Native(target);
  UniqueFd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw RuntimeError::FromErrno(errno);
  if (SameFile(Native(source), native_target)) return;  // it is already there

  struct stat old_target;
  const bool replacing =
      ::stat(native_target.constData(), &old_target) == 0 && S_ISREG(old_target.st_mode);
  TemporaryNeighbour temporary(target);
  // Created with the usual permissions of a new file (the umask applies); a replaced file's
  // own permissions are carried over.
  UniqueFd out(temporary.MakeUnder([](const char* path) {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  }));
  if (out.get() < 0) throw RuntimeError::FromErrno(errno, true);
  if (replacing && ::fchmod(out.get(), old_target.st_mode & 0777) != 0) {
    throw RuntimeError::FromErrno(errno, true);
  }

  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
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
  if (::rename(temporary.path(), native_target.constData()) != 0) {
    throw RuntimeError::FromErrno(errno, true);
  }
  temporary.Keep();
}

void MoveReplacing(const QString& source, const QString& target) {
  if (::rename(Native(source).constData(), Native(target).constData()) == 0) return;
  // Across file systems (and wherever else a rename is refused) the copy says what is wrong.
  ReplaceFileAtomically(source, target);
}

void CopyReplacing(const QString& source, const QString& target) {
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
  CopyReplacing(source, target);
}

}  // namespace halcyra
