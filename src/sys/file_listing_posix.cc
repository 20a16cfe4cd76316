#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "sys/do_events.h"
#include "sys/file_listing.h"
#include "sys/input_mode_posix.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/wildcard.h"

namespace halcyra {
namespace {

// Calls `found(name, entry, folder_fd)` for each entry of the folder whose name matches the
// pattern, in the order the file system gives them. Entries the listing already knows to be
// folders are passed over; the others are left to `found`, which examines them relative to
// the open folder rather than by their full path. Raises RuntimeError when the folder cannot
// be opened.
template <typename Found>
void ForEachMatch(const QString& folder, const QString& pattern, EventPacer* pacer, Found found) {
  const QString dir = folder.isEmpty() ? QStringLiteral(".") : folder;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(Native(dir).constData()), &::closedir);
  if (!handle) throw RuntimeError::FromErrno(errno, true);
  const int fd = ::dirfd(handle.get());
  while (const dirent* entry = ::readdir(handle.get())) {
    if (pacer != nullptr) pacer->Tick();
    if (entry->d_type == DT_DIR) continue;  // "." and ".." among them
    const QString name = PathFromNative(entry->d_name);
    if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
    if (!WildcardMatch(pattern, name)) continue;
    found(name, *entry, fd);
  }
}

}  // namespace

QStringList ListMatchingNames(const QString& folder, const QString& pattern) {
  QStringList names;
  ForEachMatch(folder, pattern, nullptr, [&](const QString& name, const dirent& entry, int fd) {
    struct stat st;
    if (entry.d_type != DT_REG && ::fstatat(fd, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
      return;
    }
    names.append(name);
  });
  return names;
}

QStringList ListFilesInFolder(const QString& folder, const QString& pattern, EventPacer* pacer) {
  QStringList names;
  // Once one name of the folder has led to its file, the folder is known to let its files be
  // reached, and a plain file that the listing names needs no look of its own.
  bool reachable = false;
  ForEachMatch(folder, pattern, pacer, [&](const QString& name, const dirent& entry, int fd) {
    if (entry.d_type != DT_REG || !reachable) {
      // The same test as IsOpenableFile: the name leads (through links) to an existing file.
      struct stat st;
      if (::fstatat(fd, entry.d_name, &st, 0) != 0) return;
      reachable = true;
      if (!MayBeInputMode(st.st_mode)) return;
    }
    names.append(name);
  });
  return names;
}

QStringList ListSubFolderNames(const QString& folder, EventPacer* pacer) {
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(Native(folder).constData()), &::closedir);
  if (!handle) throw RuntimeError::FromErrno(errno, true);
  const int fd = ::dirfd(handle.get());
  QStringList names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(handle.get());
    if (entry == nullptr) break;
    if (pacer != nullptr) pacer->Tick();
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    struct stat st;
    const bool is_folder =
        entry->d_type == DT_DIR || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                                    ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode));
    if (is_folder) names.append(PathFromNative(name));
  }
  if (errno != 0) throw RuntimeError::FromErrno(errno, true);
  return names;
}

bool FolderListsName(const QString& folder, const QString& name) {
  const QString dir = folder.isEmpty() ? QStringLiteral(".") : folder;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(Native(dir).constData()), &::closedir);
  if (!handle) return false;
  const QByteArray wanted = Native(name);
  while (const dirent* entry = ::readdir(handle.get())) {
    if (wanted == entry->d_name) return true;
  }
  return false;
}

bool IsOpenableFile(const QString& path) {
  if (path.isEmpty()) return false;
  // O_PATH asks for no access, as an attribute-only open does; it fails only when the path
  // cannot be reached. Folders and other non-files do not count.
  const int fd = ::open(Native(path).constData(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool is_file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return is_file;
}

}  // namespace halcyra
