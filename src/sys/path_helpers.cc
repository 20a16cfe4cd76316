#include "sys/path_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "sys/do_events.h"
#include "sys/file_listing.h"
#include "sys/runtime_error.h"

namespace halcyra {

namespace {

constexpr char16_t kEscapeBase = 0xdc00;

// A low surrogate with no high one before it, in the range of the escaped bytes.
bool IsEscapedByte(const QString& text, qsizetype i) {
  const char16_t c = text[i].unicode();
  return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xff &&
         (i == 0 || !text[i - 1].isHighSurrogate());
}

bool HasEscapedBytes(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (IsEscapedByte(text, i)) return true;
  }
  return false;
}

// The length of the valid UTF-8 sequence at `at`, or 0 when it is not one (overlong forms,
// surrogates and values past U+10FFFF are not).
int ValidSequenceAt(const unsigned char* s, qsizetype size, qsizetype at, char32_t* code) {
  const unsigned char lead = s[at];
  int length;
  char32_t value;
  char32_t least;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, value = lead & 0x1f, least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, value = lead & 0x0f, least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > size) return 0;
  for (int k = 1; k < length; ++k) {
    if ((s[at + k] & 0xc0) != 0x80) return 0;
    value = value << 6 | (s[at + k] & 0x3f);
  }
  if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  *code = value;
  return length;
}

}  // namespace

QByteArray Native(const QString& path) {
  if (!HasEscapedBytes(path)) return path.toUtf8();
  QByteArray bytes;
  bytes.reserve(path.size() * 3);
  qsizetype run = 0;  // start of the text not yet encoded
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (!IsEscapedByte(path, i)) continue;
    bytes += QStringView(path).mid(run, i - run).toUtf8();
    bytes += static_cast<char>(path[i].unicode() - kEscapeBase);
    run = i + 1;
  }
  bytes += QStringView(path).mid(run).toUtf8();
  return bytes;
}

QString PathFromNative(const char* bytes, qsizetype size) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  QString path;
  path.reserve(size);
  for (qsizetype at = 0; at < size;) {
    char32_t code;
    const int length = ValidSequenceAt(s, size, at, &code);
    if (length == 0) {
      path += QChar(static_cast<char16_t>(kEscapeBase + s[at]));
      ++at;
      continue;
    }
    if (code < 0x10000) {
      path += QChar(static_cast<char16_t>(code));
    } else {
      path += QChar(QChar::highSurrogate(code));
      path += QChar(QChar::lowSurrogate(code));
    }
    at += length;
  }
  return path;
}

QString DisplayPath(const QString& path) {
  if (!HasEscapedBytes(path)) return path;
  QString shown = path;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (IsEscapedByte(path, i)) shown[i] = QChar::ReplacementCharacter;
  }
  return shown;
}

QString CanonicalPath(const QString& path) {
  if (path.isEmpty()) return {};
  char* real = ::realpath(Native(path).constData(), nullptr);
  if (real == nullptr) return {};
  const QString result = PathFromNative(real);
  std::free(real);
  return result;
}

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

void MakeFolders(const QString& path) {
  std::error_code error;
  const std::filesystem::path native(Native(path).toStdString());
  std::filesystem::create_directories(native, error);
  if (error) throw RuntimeError::FromErrno(error.value(), true);
  // A file under that name is no folder either.
  if (!std::filesystem::is_directory(native, error)) throw RuntimeError::FromErrno(ENOTDIR, true);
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
  // Scripts name paths in it, which go to the system byte for byte.
  WriteFile(Native(text) + line_end, path, O_CREAT | O_TRUNC);
}

}  // namespace halcyra
