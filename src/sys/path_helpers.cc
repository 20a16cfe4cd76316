#include "sys/path_helpers.h"

#include <cerrno>
#include <filesystem>

#include "sys/do_events.h"
#include "sys/file_calls.h"
#include "sys/file_listing.h"
#include "sys/runtime_error.h"

namespace halcyra {

namespace {

constexpr int kMaxPosition = 32767;  // positions are held as signed 16-bit numbers

bool HasWildcards(const QString& text) {
  return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

}  // namespace

bool FileExists(const QString& path) {
  return !path.isEmpty() && !HasWildcards(path) && PathLeadsSomewhere(path);
}

QString GetFolderPart(const QString& path, Separators style) {
  const qsizetype p = path.lastIndexOf(SeparatorChar(style));
  if (p + 1 > kMaxPosition) throw RuntimeError(kOverflow);
  return p < 0 ? QString() : path.left(p + 1);
}

QString GetFileNamePart(const QString& path, Separators style) {
  return path.mid(path.lastIndexOf(SeparatorChar(style)) + 1);
}

QString RemoveExtension(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot + 1 > kMaxPosition) throw RuntimeError(kOverflow);
  return dot >= 1 ? path.left(dot) : path;
}

QString CollapseDoubleBackslashes(const QString& path, Separators style) {
  const QChar sep = SeparatorChar(style);
  QString result;
  qsizetype i = 0;
  if (path.startsWith(sep)) {
    // A leading run keeps the network prefix on Windows; POSIX has none, so it becomes one.
    while (i < path.size() && path[i] == sep) ++i;
    result = style == Separators::kWindows || (style == Separators::kNative && sep == '\\')
                 ? QString(2, sep)
                 : QString(1, sep);
  }
  result.reserve(path.size());
  while (i < path.size()) {
    result += path[i];
    if (path[i] == sep && i + 1 < path.size() && path[i + 1] == sep) ++i;
    ++i;
  }
  return result;
}

void DeleteFileQuietly(const QString& path) {
  DoEvents();
  const QString name = GetFileNamePart(path);
  if (!HasWildcards(name)) {
    RemoveFileQuietly(path);
    return;
  }
  QString folder = GetFolderPart(path);
  if (folder.isEmpty()) folder = QStringLiteral(".");
  try {
    for (const QString& match : ListMatchingNames(folder, name)) {
      RemoveFileQuietly(WithSeparator(folder) + match);
    }
  } catch (...) {
    // Deleting quietly means ignoring a folder that cannot be listed as well.
  }
}

void MakeFolders(const QString& path) {
  std::error_code error;
  const std::filesystem::path native = FsPath(path);
  std::filesystem::create_directories(native, error);
  if (error) throw RuntimeError::FromErrno(error.value(), true);
  // A file under that name is no folder either.
  if (!std::filesystem::is_directory(native, error)) throw RuntimeError::FromErrno(ENOTDIR, true);
}

void WriteBinaryFile(const QByteArray& data, const QString& path) {
  DoEvents();
  if (FileExists(path)) return;
  // A file that appears between the test and the write is not overwritten either.
  WriteWholeFile(data, path, true);
}

void WriteTextFile(const QString& text, const QString& path) {
#ifdef _WIN32
  const QByteArray line_end("\r\n");
#else
  const QByteArray line_end("\n");
#endif
  // Scripts name paths in it, which go to the system byte for byte.
  WriteWholeFile(Native(text) + line_end, path, false);
}

}  // namespace halcyra
