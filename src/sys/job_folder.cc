#include "sys/job_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "sys/runtime_error.h"
#include "sys/unique_fd.h"

namespace halcyra {
namespace {

constexpr time_t kUnlockedGraceSeconds = 10 * 60;
constexpr char kNewLockName[] = ".lock-new";

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

void RemoveTree(const QByteArray& path) {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(path.toStdString()), ignored);
}

// Removes the job folder `name` in the folder open as `temp_fd` when it is stale.
void RemoveIfStale(int temp_fd, const QByteArray& temp, const char* name) {
  struct stat st;
  if (::fstatat(temp_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return;
  UniqueFd folder(::openat(temp_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return;
  const QByteArray path = temp + '/' + name;
  UniqueFd lock(::openat(folder.get(), kJobLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (lock.get() < 0) {
    if (errno == ENOENT && st.st_mtime + kUnlockedGraceSeconds < std::time(nullptr)) {
      RemoveTree(path);
    }
    return;
  }
  // Held while removing, so no job can take the folder meanwhile.
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) RemoveTree(path);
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
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
    RemoveTree(pattern);
    throw RuntimeError::FromErrno(err, true);
  };
  lock_fd_ = ::open(new_lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) fail(errno);
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) fail(errno);
  if (::rename(new_lock.constData(), (pattern + '/' + kJobLockName).constData()) != 0) {
    fail(errno);
  }
  path_ = QFile::decodeName(pattern);
}

JobFolder::~JobFolder() { Remove(); }

void JobFolder::Remove() {
  if (!path_.isEmpty()) RemoveTree(Native(path_));
  path_.clear();
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

void RemoveStaleJobFolders(const QString& temp) {
  const QByteArray native = Native(QDir::cleanPath(temp));
  DIR* dir = ::opendir(native.constData());
  if (dir == nullptr) return;
  const QByteArray prefix(kJobFolderPrefix);
  while (const dirent* entry = ::readdir(dir)) {
    if (QByteArray(entry->d_name).startsWith(prefix)) {
      RemoveIfStale(::dirfd(dir), native, entry->d_name);
    }
  }
  ::closedir(dir);
}

}  // namespace halcyra
