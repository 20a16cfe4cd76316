#include "sys/path_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

#include "sys/do_events.h"
#include "sys/file_listing.h"
#include "sys/runtime_error.h"

namespace halcyra {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

namespace {

constexpr int kMaxPosition = 32767;  // positions are held as signed 16-bit numbers

bool HasWildcards(const QString& text) {
  return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

void WriteAll(int fd, const char* data, qsizetype size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
    if (written < 0) {
      if (errno == EINTR) continue;
      throw RuntimeError::FromErrno(errno);
    }
    data += written;
    size -= written;
  }
}

void WriteFile(const QByteArray& bytes, const QString& path, int flags) {
  if (path.isEmpty()) throw RuntimeError(kPathNotFound);
  const int fd = ::open(Native(path).constData(), flags | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) throw RuntimeError::FromErrno(errno, true);
  try {
    WriteAll(fd, bytes.constData(), bytes.size());
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw RuntimeError::FromErrno(errno);
}

}  // namespace

bool FileExists(const QString& path) {
  if (path.isEmpty() || HasWildcards(path)) return false;
  struct stat st;
  return ::stat(Native(path).constData(), &st) == 0;
}

std::optional<bool> IsFolder(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  struct stat st;
  if (::stat(Native(path).constData(), &st) != 0) return std::nullopt;
  return S_ISDIR(st.st_mode);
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
    ::unlink(Native(path).constData());
    return;
  }
  QString folder = GetFolderPart(path);
  if (folder.isEmpty()) folder = QStringLiteral(".");
  try {
    for (const QString& match : ListMatchingNames(folder, name)) {
      ::unlink(Native(WithSeparator(folder) + match).constData());
    }
  } catch (...) {
    // Deleting quietly means ignoring a folder that cannot be listed as well.
  }
}

void WriteBinaryFile(const QByteArray& data, const QString& path) {
  DoEvents();
  if (FileExists(path)) return;
  // O_EXCL: a file that appears between the test and the write is not overwritten either.
  WriteFile(data, path, O_CREAT | O_EXCL);
}

void WriteTextFile(const QString& text, const QString& path) {
#ifdef _WIN32
  const QByteArray line_end("\r\n");
#else
  const QByteArray line_end("\n");
#endif
  WriteFile(text.toLocal8Bit() + line_end, path, O_CREAT | O_TRUNC);
}

}  // namespace halcyra
