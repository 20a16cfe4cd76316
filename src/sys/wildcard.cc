/*
 * Matches file names against '*' and '?' patterns, ignoring letter case. A failed match is retried
 * twice, widened each time. A trailing '.*' may match a name with no extension, and a three-letter
 * pattern extension may match the first three letters of a longer one.
 */
#include "sys/wildcard.h"

namespace halcyra {
namespace {

bool PlainMatch(QStringView pattern, QStringView name) {
  // Iterative glob match with one backtrack point: linear in practice, no recursion.
  qsizetype p = 0, n = 0, star = -1, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') ||
                                      pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
      ++p;
      ++n;
    } else if (star >= 0) {
      // On a mismatch after a star, the star takes one more character and matching resumes: '*c'
      // against 'abc' restarts at the 'b', then at the 'c', which matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
  // Trailing stars match an empty rest; any other leftover pattern fails.
  return p == pattern.size();
}

bool IsThreeLetterExtension(QStringView ext) {
  if (ext.size() != 3) return false;
  for (QChar c : ext) {
    // A wildcard or a dot in the extension turns the three-letter widening off.
    if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('.')) return false;
  }
  return true;
}

}  // namespace

bool WildcardMatch(const QString& pattern, const QString& name) {
  if (PlainMatch(pattern, name)) return true;
  // A trailing ".*" also stands for no extension at all: "*.*" lists every file.
  if (pattern.endsWith(QLatin1String(".*")) && PlainMatch(QStringView(pattern).chopped(2), name)) {
    return true;
  }
  const qsizetype pattern_dot = pattern.lastIndexOf(QLatin1Char('.'));
  const qsizetype name_dot = name.lastIndexOf(QLatin1Char('.'));
  if (pattern_dot < 0 || name_dot < 0) return false;
  if (!IsThreeLetterExtension(QStringView(pattern).mid(pattern_dot + 1))) return false;
  // Only an extension longer than three letters is retried; a shorter one was already decided.
  if (name.size() - name_dot - 1 <= 3) return false;
  // The name is cut three letters after its last dot, so 'scan.TIFF' is tried as 'scan.TIF'
  // against '*.tif'.
  return PlainMatch(pattern, QStringView(name).left(name_dot + 4));
}

}  // namespace halcyra
