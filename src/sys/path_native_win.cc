#include <windows.h>

#include <filesystem>

#include "sys/path_helpers.h"
#include "sys/win_path.h"

namespace halcyra {

// Windows names are UTF-16 text; the tools take them as UTF-8 (their manifests make it the
// programs' code page).
QByteArray Native(const QString& path) { return path.toUtf8(); }

QString PathFromNative(const char* bytes, qsizetype size) { return QString::fromUtf8(bytes, size); }

QString DisplayPath(const QString& path) { return path; }

QString CanonicalPath(const QString& path) {
  if (path.isEmpty()) return {};
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(FsPath(path), error);
  if (error) return {};
  return QString::fromStdWString(real.wstring());
}

bool PathLeadsSomewhere(const QString& path) {
  return ::GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<bool> IsFolder(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::filesystem::path FsPath(const QString& path) { return std::filesystem::path(WidePath(path)); }

}  // namespace halcyra
