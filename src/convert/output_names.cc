#include "convert/output_names.h"

#include <algorithm>

#include "sys/path_helpers.h"
#include "sys/separator.h"

namespace halcyra {

QString OutputBase(const QString& folder, const QString& input) {
  return CollapseDoubleBackslashes(WithSeparator(folder) + RemoveExtension(GetFileNamePart(input)));
}

QString PageOutputPath(const QString& base, int page, int page_count) {
  if (page <= 1) return base + QStringLiteral(".jpg");
  const int digits = static_cast<int>(QString::number(std::max(page_count, page)).size());
  return base + QStringLiteral("_p") +
         QStringLiteral("%1").arg(page, digits, 10, QLatin1Char('0')) + QStringLiteral(".jpg");
}

QStringList SortedPageNames(QStringList names) {
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return names;
}

QString StemOf(const QString& name) {
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

}  // namespace halcyra
