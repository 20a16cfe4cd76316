#include <windows.h>

#include <QDir>
#include <filesystem>

#include "sys/path_helpers.h"
#include "sys/win_path.h"

namespace halcyra {

// Windows names are UTF-16 text; the tools take them as UTF-8 (their manifests make it the
// programs' code page).
QByteArray Native(const QString& path) { return path.toUtf8(); }

QString PathFromNative(const char* bytes, qsizetype size) { return QString::fromUtf8(bytes, size); }

// Windows users read paths with backslashes, whatever form Qt gave.
QString DisplayPath(const QString& path) { return QDir::toNativeSeparators(path); }

namespace {

bool HasDriveLetter(const QString& path) {
  return path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].unicode() < 128 &&
         path[0].isLetter();
}

// "." and ".." resolved below `root_size` characters, nothing else changed.
QString Resolved(const QString& path, qsizetype root_size) {
  const QString root = path.left(root_size);
  QStringList names;
  for (const QString& name : path.mid(root_size).split(QLatin1Char('\\'))) {
    if (name == QLatin1String("..")) {
      if (!names.isEmpty()) names.removeLast();
    } else if (!name.isEmpty() && name != QLatin1String(".")) {
      names.append(name);
    }
  }
  return root + names.join(QLatin1Char('\\'));
}

// The root of an absolute path: "C:\\", or "\\\\server\\share\\"; 0 for a path without one.
qsizetype RootSize(const QString& path) {
  if (HasDriveLetter(path) && path.size() >= 3 && path[2] == QLatin1Char('\\')) return 3;
  if (!path.startsWith(QLatin1String("\\\\"))) return 0;
  const qsizetype server_end = path.indexOf(QLatin1Char('\\'), 2);
  if (server_end < 0) return path.size();
  const qsizetype share_end = path.indexOf(QLatin1Char('\\'), server_end + 1);
  return share_end < 0 ? path.size() : share_end + 1;
}

}  // namespace

QString AbsolutePath(const QString& given) {
  const QString path = QDir::toNativeSeparators(given);
  // The literal forms are the user's word for exactly that path.
  if (path.startsWith(QLatin1String("\\\\?\\")) || path.startsWith(QLatin1String("\\\\.\\"))) {
    return path;
  }
  if (const qsizetype root = RootSize(path); root > 0) return Resolved(path, root);
  const QString current = QDir::toNativeSeparators(QDir::currentPath());
  if (HasDriveLetter(path)) {
    // That drive's own current folder, which the system keeps per drive.
    wchar_t buffer[MAX_PATH + 1];
    const std::wstring drive = path.left(2).toStdWString();
    const DWORD size = ::GetFullPathNameW(drive.c_str(), MAX_PATH + 1, buffer, nullptr);
    QString base = size > 0 && size <= MAX_PATH ? QString::fromWCharArray(buffer, size)
                                                : path.left(2) + QLatin1Char('\\');
    if (!base.endsWith(QLatin1Char('\\'))) base += QLatin1Char('\\');
    return Resolved(base + path.mid(2), 3);
  }
  if (path.startsWith(QLatin1Char('\\'))) {
    const qsizetype root = RootSize(current);
    const QString base = current.left(root > 0 ? root : 3);
    return Resolved(base + path.mid(1), base.size());
  }
  const QString base = current.endsWith(QLatin1Char('\\')) ? current : current + QLatin1Char('\\');
  return Resolved(base + path, RootSize(base));
}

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

std::filesystem::path FsPath(const QString& path) {
  return std::filesystem::path(PlainWidePath(path));
}

}  // namespace halcyra
