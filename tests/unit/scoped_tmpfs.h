#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <string>

namespace halcyra::test {

// A small tmpfs mounted on a folder for one test, unmounted at the end. Only root may mount;
// `skip_reason()` says why there is no mount when there is none.
class ScopedTmpfs {
 public:
  ScopedTmpfs(const QString& folder, const char* options, unsigned long flags = 0)
      : folder_(QFile::encodeName(folder)) {
    if (::geteuid() != 0) {
      skip_reason_ = "mounting a small file system needs root";
      return;
    }
    if (::mount("tmpfs", folder_.constData(), "tmpfs", flags, options) != 0) {
      skip_reason_ = std::string("mount of a tmpfs refused: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~ScopedTmpfs() {
    if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& skip_reason() const { return skip_reason_; }
  // Makes the mount read-only; false (with errno) when refused.
  bool RemountReadOnly() {
    return ::mount(nullptr, folder_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  QByteArray folder_;
  bool mounted_ = false;
  std::string skip_reason_;
};

}  // namespace halcyra::test
