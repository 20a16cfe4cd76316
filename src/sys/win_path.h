#pragma once

// For the Windows files of this folder only.

#include <QDir>
#include <QString>
#include <string>

#include "neighbour_file/win_text.h"

namespace halcyra {

// The path as the W calls take it: UTF-16, backslashes, and an absolute one in the literal
// "\\?\" form, so that a name ending in a dot or a space is that name and length is no limit.
inline std::wstring WidePath(const QString& path) {
  return neighbour_file::LiteralPath(QDir::toNativeSeparators(path).toStdWString());
}

// The path in the system's usual form, for the calls that resolve it themselves (the standard
// library's): UTF-16, backslashes.
inline std::wstring PlainWidePath(const QString& path) {
  return QDir::toNativeSeparators(path).toStdWString();
}

// A path a W call gave, as the program holds it.
inline QString PathFromWide(const wchar_t* path) { return QString::fromWCharArray(path); }

}  // namespace halcyra
