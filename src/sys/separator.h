#pragma once

#include <QChar>

namespace halcyra {

// Which separator the path helpers work with. Native is "/" here and "\" on Windows; the
// Windows style keeps paths of that form testable on every platform.
enum class Separators { kNative, kWindows, kPosix };

inline QChar SeparatorChar(Separators style) {
#ifdef _WIN32
  if (style == Separators::kNative) return QLatin1Char('\\');
#else
  if (style == Separators::kNative) return QLatin1Char('/');
#endif
  return style == Separators::kWindows ? QLatin1Char('\\') : QLatin1Char('/');
}

// Appends one separator: the plain concatenation the callers rely on.
inline QString WithSeparator(const QString& folder, Separators style = Separators::kNative) {
  return folder + SeparatorChar(style);
}

}  // namespace halcyra
