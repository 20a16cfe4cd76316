#include "convert/output_names.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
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

int PageNumberOf(const QString& page_name, const QString& prefix) {
  if (!page_name.startsWith(prefix) || !page_name.endsWith(QStringLiteral(".tif"))) return 0;
  const QString digits = page_name.mid(prefix.size(), page_name.size() - prefix.size() - 4);
  bool ok = false;
  const int number = digits.toInt(&ok);
  return ok && number > 0 ? number : 0;
}

QString StemOf(const QString& name) {
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

namespace {

constexpr int kMaxRenames = 100000;

// One spelling for every path of one file: the folder's real path and the name.
QString Key(const QString& path) {
  const QFileInfo info(path);
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + QLatin1Char('/') +
         info.fileName();
}

}  // namespace

void OutputClaims::AddInput(const QString& path) {
  taken_.insert(Key(path));
  const QString target = QFileInfo(path).canonicalFilePath();
  if (!target.isEmpty()) taken_.insert(target);
}

bool OutputClaims::Taken(const QString& path) const {
  if (taken_.contains(Key(path))) return true;
  // A name that is a link to an input would replace the link, not the input; still refused.
  const QString target = QFileInfo(path).canonicalFilePath();
  return !target.isEmpty() && taken_.contains(target);
}

QString OutputClaims::Claim(const QString& wanted, const Put& put) {
  QString name = wanted;
  if (Taken(name)) {
    const QString stem = wanted.endsWith(QStringLiteral(".jpg")) ? wanted.chopped(4) : wanted;
    for (int n = 2;; ++n) {
      // A folder holding this many of one name is not worth searching further.
      if (n > kMaxRenames) throw RuntimeError::FromErrno(EEXIST);
      name = QStringLiteral("%1 (%2).jpg").arg(stem).arg(n);
      if (!Taken(name) && put(name, false)) break;
    }
  } else {
    put(name, true);
  }
  taken_.insert(Key(name));
  return name;
}

}  // namespace halcyra
