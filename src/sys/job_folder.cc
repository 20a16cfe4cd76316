#include "sys/job_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <filesystem>

#include "sys/runtime_error.h"

namespace halcyra {

JobFolder::JobFolder(const QString& temp) {
  QByteArray pattern = QFile::encodeName(temp + QStringLiteral("/halcyra-pages-XXXXXX"));
  if (::mkdtemp(pattern.data()) == nullptr) throw RuntimeError::FromErrno(errno, true);
  path_ = QFile::decodeName(pattern);
  const QByteArray lock = pattern + "/.lock";
  lock_fd_ = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ >= 0) ::flock(lock_fd_, LOCK_EX | LOCK_NB);
}

JobFolder::~JobFolder() { Remove(); }

void JobFolder::Remove() {
  if (path_.isEmpty()) return;
  std::error_code error;
  std::filesystem::remove_all(QFile::encodeName(path_).toStdString(), error);
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
  path_.clear();
}

void RemoveStaleJobFolders(const QString& temp) {
  const QStringList names =
      QDir(temp).entryList({QStringLiteral("halcyra-pages-*")}, QDir::Dirs | QDir::NoSymLinks);
  for (const QString& name : names) {
    const QByteArray folder = QFile::encodeName(temp + QLatin1Char('/') + name);
    const int fd = ::open((folder + "/.lock").constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code error;
      std::filesystem::remove_all(folder.toStdString(), error);
    }
    ::close(fd);
  }
}

}  // namespace halcyra
