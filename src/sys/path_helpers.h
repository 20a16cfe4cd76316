#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "sys/separator.h"

namespace halcyra {

// The path as the system calls take it: in the locale's file name encoding.
QByteArray Native(const QString& path);
// True when the path names anything that exists, a folder included.
bool FileExists(const QString& path);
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
// Writes the bytes into a new file; an existing path is left untouched.
void WriteBinaryFile(const QByteArray& data, const QString& path);
// Creates or empties the file and writes the text and one line end (CR LF on Windows, LF here).
void WriteTextFile(const QString& text, const QString& path);

}  // namespace halcyra
