#pragma once

#include <QString>

namespace halcyra {

// Matches a file name against a pattern of "*" and "?" the way the folder searches of this
// program expect: letter case does not count, and a pattern whose extension has exactly three
// letters also matches longer extensions that begin with them ("*.tif" finds "scan.TIFF"), and
// a trailing ".*" also matches names without a dot ("*.*" finds "README").
bool WildcardMatch(const QString& pattern, const QString& name);

}  // namespace halcyra
