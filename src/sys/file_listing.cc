/*
 * Lists a folder through opendir and readdir and keeps the entries that match a wildcard pattern.
 * ListFilesInFolder takes ListMatchingNames' result and keeps only the names IsOpenableFile
 * accepts, testing each by its joined path. IsOpenableFile decides through an O_PATH open followed
 * by fstat.
 */
#include "sys/file_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <memory>

#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/separator.h"
#include "sys/wildcard.h"

namespace halcyra {

QStringList ListMatchingNames(const QString& folder, const QString& pattern) {
  // An empty folder stands for the current one.
  const QString dir = folder.isEmpty() ? QStringLiteral(".") : folder;
  // The deleter closes the folder on every way out, the throw below and any throw from the loop
  // included.
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(Native(dir).constData()), &::closedir);
  if (!handle) throw RuntimeError::FromErrno(errno, true);
  // The separator is added only when it is missing, so joining a name never doubles it.
  const QString prefix =
      dir.endsWith(SeparatorChar(Separators::kNative)) ? dir : WithSeparator(dir);
  QStringList names;
  while (const dirent* entry = ::readdir(handle.get())) {
    const QString name = QFile::decodeName(entry->d_name);
    if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
    if (!WildcardMatch(pattern, name)) continue;
    struct stat st;
    // Since stat follows links, a link to a folder is skipped as well; a name that stat cannot
    // examine is kept.
    if (::stat(Native(prefix + name).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
      continue;
    }
    names.append(name);
  }
  return names;
}

QStringList ListFilesInFolder(const QString& folder, const QString& pattern) {
  const QString prefix =
      folder.endsWith(SeparatorChar(Separators::kNative)) ? folder : WithSeparator(folder);
  QStringList names;
  for (const QString& name : ListMatchingNames(folder, pattern)) {
    if (IsOpenableFile(prefix + name)) names.append(name);
  }
  return names;
}

bool IsOpenableFile(const QString& path) {
  if (path.isEmpty()) return false;
  // O_PATH asks for no access, as an attribute-only open does; it fails only when the path
  // cannot be reached. Folders and other non-files do not count.
  const int fd = ::open(Native(path).constData(), O_PATH | O_CLOEXEC);
  // A failed open leaves no descriptor to close.
  if (fd < 0) return false;
  struct stat st;
  const bool is_file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return is_file;
}

}  // namespace halcyra
