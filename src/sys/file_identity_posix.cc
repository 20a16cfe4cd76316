/*
 * Answers FileIdentity with stat's device and inode numbers. IdentityOf follows links through
 * stat, EntryIdentityOf asks lstat about the entry itself, and both share one helper.
 */
#include <sys/stat.h>

#include "sys/file_identity.h"
#include "sys/path_helpers.h"

namespace halcyra {
namespace {

std::optional<FileIdentity> Identity(const QString& path, bool follow) {
  if (path.isEmpty()) return std::nullopt;
  struct stat st;
  const QByteArray native = Native(path);
  // Any failure gives none, whether the file is missing or a folder on the way is denied.
  if ((follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0) {
    return std::nullopt;
  }
  return FileIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const QString& path) { return Identity(path, true); }

std::optional<FileIdentity> EntryIdentityOf(const QString& path) { return Identity(path, false); }

}  // namespace halcyra
