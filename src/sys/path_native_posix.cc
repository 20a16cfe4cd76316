/*
 * Converts between POSIX byte paths and QString and hands paths to the system calls.
 * PathFromNative decodes valid UTF-8 and stores each byte from 0x80 to 0xff that is not part of a
 * valid sequence as U+DC00 plus that byte. Native reverses this, so the system gets the original
 * bytes, and DisplayPath shows each escaped byte as U+FFFD. CanonicalPath, PathLeadsSomewhere,
 * IsFolder and FsPath all pass their path through Native first.
 */
#include <sys/stat.h>

#include <QDir>
#include <cstdlib>
#include <filesystem>

#include "sys/path_helpers.h"

namespace halcyra {

namespace {

constexpr char16_t kEscapeBase = 0xdc00;

// A low surrogate with no high one before it, in the range of the escaped bytes.
bool IsEscapedByte(const QString& text, qsizetype i) {
  const char16_t c = text[i].unicode();
  // Only 0x80 to 0xff are escaped, because ASCII bytes always decode. A low surrogate right after
  // a high one belongs to a real character, not an escape. For example, the byte 0xe9 is held as
  // U+DCE9.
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
  // Lead bytes 0xc0 and 0xc1, which can only start overlong forms, and 0xf5 and above fall through
  // to 0.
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
  // A sequence cut short by the end fails. For "caf\xe9", 0xe9 asks for three bytes but is the
  // last one, so it is escaped.
  if (at + length > size) return 0;
  for (int k = 1; k < length; ++k) {
    if ((s[at + k] & 0xc0) != 0x80) return 0;
    value = value << 6 | (s[at + k] & 0x3f);
  }
  // For example, E0 80 80 gives 0, below 0x800, so it is overlong. ED A0 80 gives 0xD800, a
  // surrogate.
  if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  *code = value;
  return length;
}

}  // namespace

QByteArray Native(const QString& path) {
  // Text with no escapes encodes directly.
  if (!HasEscapedBytes(path)) return path.toUtf8();
  QByteArray bytes;
  // This is an upper bound: one UTF-16 unit never needs more than three UTF-8 bytes.
  bytes.reserve(path.size() * 3);
  qsizetype run = 0;  // start of the text not yet encoded
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (!IsEscapedByte(path, i)) continue;
    bytes += QStringView(path).mid(run, i - run).toUtf8();
    // Subtracting the base gives back the original byte, for example U+DCE9 becomes 0xe9.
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
    // Only the bad lead byte is escaped, and decoding resumes at the next byte, so valid text
    // after it is still decoded.
    if (length == 0) {
      path += QChar(static_cast<char16_t>(kEscapeBase + s[at]));
      ++at;
      continue;
    }
    if (code < 0x10000) {
      path += QChar(static_cast<char16_t>(code));
    } else {
      // Code points above U+FFFF take a surrogate pair.
      path += QChar(QChar::highSurrogate(code));
      path += QChar(QChar::lowSurrogate(code));
    }
    at += length;
  }
  return path;
}

QString AbsolutePath(const QString& path) {
  if (QDir::isAbsolutePath(path)) return path;
  // A relative path is joined to the current folder, and QDir cleans the result.
  return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

QString DisplayPath(const QString& path) {
  if (!HasEscapedBytes(path)) return path;
  QString shown = path;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    // The test reads the unchanged `path`, and each escape is replaced one unit for one unit, so
    // the indexes stay aligned.
    if (IsEscapedByte(path, i)) shown[i] = QChar::ReplacementCharacter;
  }
  return shown;
}

QString CanonicalPath(const QString& path) {
  if (path.isEmpty()) return {};
  // With a null buffer, realpath allocates the result with malloc. It is freed below, after being
  // decoded.
  char* real = ::realpath(Native(path).constData(), nullptr);
  if (real == nullptr) return {};
  const QString result = PathFromNative(real);
  std::free(real);
  return result;
}

bool PathLeadsSomewhere(const QString& path) {
  struct stat st;
  // stat follows links, so a dangling link leads nowhere.
  return ::stat(Native(path).constData(), &st) == 0;
}

std::optional<bool> IsFolder(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  struct stat st;
  if (::stat(Native(path).constData(), &st) != 0) return std::nullopt;
  return S_ISDIR(st.st_mode);
}

std::filesystem::path FsPath(const QString& path) {
  // The bytes go in as a narrow string, which keeps them unchanged on POSIX.
  return std::filesystem::path(Native(path).toStdString());
}

}  // namespace halcyra
