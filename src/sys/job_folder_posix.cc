#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "sys/job_folder.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/unique_fd.h"

namespace halcyra {
namespace {

constexpr char kNewLockName[] = ".lock-new";
constexpr size_t kLockMarkSize = sizeof kJobLockMark - 1;
// mkdtemp's six letters or digits after the prefix.
constexpr size_t kRandomPartSize = 6;

void RemoveTree(const QByteArray& path) {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(path.toStdString()), ignored);
}

// True for a name a JobFolder could have: the prefix and exactly mkdtemp's random part.
bool IsJobFolderName(const char* name) {
  const size_t prefix = std::strlen(kJobFolderPrefix);
  if (std::strncmp(name, kJobFolderPrefix, prefix) != 0) return false;
  const char* rest = name + prefix;
  if (std::strlen(rest) != kRandomPartSize) return false;
  // ASCII letters and digits only, whatever the locale says.
  return std::all_of(rest, rest + kRandomPartSize, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Our lock file `name` in the folder open as `folder_fd`: a regular file of this user (never
// through a link) that holds our mark. -1 when there is none.
int OpenOurLock(int folder_fd, const char* name) {
  UniqueFd lock(::openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (lock.get() < 0) return -1;
  struct stat st;
  if (::fstat(lock.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    return -1;
  }
  char mark[kLockMarkSize];
  if (::pread(lock.get(), mark, sizeof mark, 0) != static_cast<ssize_t>(sizeof mark) ||
      std::memcmp(mark, kJobLockMark, sizeof mark) != 0) {
    return -1;
  }
  return lock.release();
}

// Removes the job folder `name` in the folder open as `temp_fd` when this program made it and
// no job holds it.
void RemoveIfStale(int temp_fd, const QByteArray& temp, const char* name) {
  if (!IsJobFolderName(name)) return;
  struct stat st;
  if (::fstatat(temp_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return;
  UniqueFd folder(::openat(temp_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return;
  // A job killed before its lock got its final name left it under the first one; that file
  // is locked before the mark is written, so a marked one that is free is no running job's.
  int fd = OpenOurLock(folder.get(), kJobLockName);
  if (fd < 0) fd = OpenOurLock(folder.get(), kNewLockName);
  UniqueFd lock(fd);
  if (lock.get() < 0) return;  // not made by this program, or not yet marked
  // Held while removing, so no job can take the folder meanwhile.
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) RemoveTree(temp + '/' + name);
}

}  // namespace

JobFolder::JobFolder(const QString& temp) {
  QByteArray pattern = Native(QDir::cleanPath(temp) + QLatin1Char('/') +
                              QLatin1String(kJobFolderPrefix) + QStringLiteral("XXXXXX"));
  if (::mkdtemp(pattern.data()) == nullptr) throw RuntimeError::FromErrno(errno, true);
  const QByteArray new_lock = pattern + '/' + kNewLockName;
  // Locked under another name first and then renamed: a lock file that can be seen is always
  // held, so a cleanup in another process never takes a folder whose job is only starting.
  const auto fail = [&](int err) {
    if (lock_ >= 0) ::close(static_cast<int>(lock_));
    lock_ = -1;
    RemoveTree(pattern);
    throw RuntimeError::FromErrno(err, true);
  };
  lock_ = ::open(new_lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_ < 0) fail(errno);
  if (::flock(static_cast<int>(lock_), LOCK_EX | LOCK_NB) != 0) fail(errno);
  const ssize_t marked = ::write(static_cast<int>(lock_), kJobLockMark, kLockMarkSize);
  if (marked != static_cast<ssize_t>(kLockMarkSize)) fail(marked < 0 ? errno : ENOSPC);
  if (::rename(new_lock.constData(), (pattern + '/' + kJobLockName).constData()) != 0) {
    fail(errno);
  }
  path_ = PathFromNative(pattern);
}

JobFolder::~JobFolder() { Remove(); }

void JobFolder::Remove() {
  if (!path_.isEmpty()) RemoveTree(Native(path_));
  path_.clear();
  if (lock_ >= 0) ::close(static_cast<int>(lock_));
  lock_ = -1;
}

void RemoveStaleJobFolders(const QString& temp) {
  const QByteArray native = Native(QDir::cleanPath(temp));
  DIR* dir = ::opendir(native.constData());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) RemoveIfStale(::dirfd(dir), native, entry->d_name);
  ::closedir(dir);
}

}  // namespace halcyra
