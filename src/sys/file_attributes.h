#pragma once

#include <QString>
#include <optional>

namespace halcyra {

// Attribute bits as the folder scan compares them, mapped onto POSIX: read-only 1 (the
// permission bits give this user no write access), hidden 2 (name begins with "."), system 4
// (never), directory 16, archive 32 (every regular file), reparse point 1024 (symbolic link).
enum FileAttribute : int {
  kReadOnly = 1,
  kHidden = 2,
  kSystem = 4,
  kDirectory = 16,
  kArchive = 32,
  kReparsePoint = 1024,
};

// True when a file of this name is hidden (carries kHidden).
bool IsHiddenName(const QString& name);

// The attribute value of a path, or no value when it cannot be examined.
std::optional<int> GetFileAttributes(const QString& path);

}  // namespace halcyra
