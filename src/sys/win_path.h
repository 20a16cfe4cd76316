#pragma once

// For the Windows files of this folder only.

#include <QDir>
#include <QString>
#include <string>

namespace halcyra {

// The path as the W calls take it: UTF-16, backslashes.
inline std::wstring WidePath(const QString& path) {
  return QDir::toNativeSeparators(path).toStdWString();
}

// A path a W call gave, as the program holds it.
inline QString PathFromWide(const wchar_t* path) { return QString::fromWCharArray(path); }

}  // namespace halcyra
