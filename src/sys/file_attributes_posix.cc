/*
 * Builds the scan's attribute bits on POSIX from three things: lstat of the path, stat through a
 * link, and the name and permission bits.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "sys/file_attributes.h"
#include "sys/path_helpers.h"

namespace halcyra {
namespace {

// Judged by the permission bits alone, so that root, who may write anything, still sees the
// read-only files that its users see.
bool WritableByBits(const struct stat& st) {
  // Only the first class that matches counts, as in the kernel's check: an owner without the write
  // bit is read-only even if group or others may write.
  if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == ::getegid()) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

}  // namespace

bool IsHiddenName(const QString& name) {
  return name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") &&
         name != QLatin1String("..");
}

std::optional<int> GetFileAttributes(const QString& path) {
  const QByteArray native = Native(path);
  struct stat link_st;
  if (path.isEmpty() || ::lstat(native.constData(), &link_st) != 0) return std::nullopt;
  struct stat st = link_st;
  const bool is_link = S_ISLNK(link_st.st_mode);
  // A dangling link keeps its lstat data, so it is a reparse point that is neither folder nor
  // file.
  if (is_link && ::stat(native.constData(), &st) != 0) st = link_st;
  int attributes = 0;
  if (is_link) attributes |= kReparsePoint;
  if (S_ISDIR(st.st_mode)) attributes |= kDirectory;
  if (S_ISREG(st.st_mode)) attributes |= kArchive;
  QString name = GetFileNamePart(path);
  // A path ending in a separator, such as "dir/.cache/", has an empty last part, so the name is
  // taken from the path without its last character.
  if (name.isEmpty()) name = GetFileNamePart(path.chopped(1));
  if (IsHiddenName(name)) attributes |= kHidden;
  if (!WritableByBits(st)) attributes |= kReadOnly;
  return attributes;
}

}  // namespace halcyra
