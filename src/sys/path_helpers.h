#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <optional>

#include "sys/separator.h"

namespace halcyra {

// Paths are bytes to the system. They are held as text in UTF-8's reading, and a byte that
// is no part of valid UTF-8 (a Latin-1 "caf\xe9.tif") as the lone surrogate U+DC00 + byte, so
// that every name the system gives goes back to it unchanged. Paths enter through
// PathFromNative and go to the system through Native, never through QFile's name coding, which
// would lose such bytes.

// The path as the system calls take it.
QByteArray Native(const QString& path);
// A path as the system gives it (an argument, a listing's name, an environment variable).
QString PathFromNative(const char* bytes, qsizetype size);
inline QString PathFromNative(const char* bytes) { return PathFromNative(bytes, qstrlen(bytes)); }
inline QString PathFromNative(const QByteArray& bytes) {
  return PathFromNative(bytes.constData(), bytes.size());
}
// The path as shown to the user: each byte that was not valid UTF-8 is shown as U+FFFD.
QString DisplayPath(const QString& path);
// A path a user gave (an argument, a typed folder) made absolute the way the system does, with
// "." and ".." resolved and the names otherwise kept as they are (a trailing space or dot
// included), in the system's separators. On Windows a drive-relative "D:scans" is taken from
// that drive's current folder and a rooted "\\scans" from the current folder's drive or share.
QString AbsolutePath(const QString& path);
// The path with every link and "." or ".." resolved; empty when it does not lead anywhere.
QString CanonicalPath(const QString& path);
// True when the path names anything that exists, a folder included.
bool FileExists(const QString& path);
// The same without FileExists's refusal of wildcards: the system's own answer.
bool PathLeadsSomewhere(const QString& path);
// The path as std::filesystem takes it.
std::filesystem::path FsPath(const QString& path);
// True for a folder, false for anything else; no value when the path cannot be examined.
std::optional<bool> IsFolder(const QString& path);
// Everything up to and including the last separator; "" without one.
QString GetFolderPart(const QString& path, Separators style = Separators::kNative);
// Everything after the last separator.
QString GetFileNamePart(const QString& path, Separators style = Separators::kNative);
// The text before its last ".", when that dot is not the first character.
QString RemoveExtension(const QString& path);
// Turns doubled separators into single ones; a Windows network prefix keeps its two.
QString CollapseDoubleBackslashes(const QString& path, Separators style = Separators::kNative);
// Deletes the file, or every file matching the wildcards of the name part; never fails.
void DeleteFileQuietly(const QString& path);
// Makes the folder and the folders above it that do not exist yet. Raises a RuntimeError mapped
// from errno when one cannot be made or the path leads to something that is no folder.
void MakeFolders(const QString& path);
// Writes the bytes into a new file; an existing path is left untouched.
void WriteBinaryFile(const QByteArray& data, const QString& path);
// Creates or empties the file and writes the text and one line end (CR LF on Windows, LF here).
void WriteTextFile(const QString& text, const QString& path);

}  // namespace halcyra
