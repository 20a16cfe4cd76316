#include "convert/output_names.h"

#include <algorithm>
#include <cerrno>

#include "sys/file_listing.h"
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

// One spelling of the folder a path is in, for all the folder's outputs.
QString FolderKey(const QString& path) {
  const QString folder = GetFolderPart(path);
  const QString real = CanonicalPath(folder.isEmpty() ? QStringLiteral(".") : folder);
  return real.isEmpty() ? folder : real;
}

}  // namespace

void OutputClaims::AddInput(const QString& path) {
  for (const auto& identity : {IdentityOf(path), EntryIdentityOf(path)}) {
    if (identity) held_.insert(*identity);
  }
}

bool OutputClaims::HeldByRun(const QString& path) const {
  // A name that is a link to a file of the run would replace the link, not that file; still
  // refused.
  const std::optional<FileIdentity> file = IdentityOf(path);
  const std::optional<FileIdentity> entry = EntryIdentityOf(path);
  if (!entry) return false;  // free
  if ((file && held_.count(*file) != 0) || held_.count(*entry) != 0) return true;
  // A file system may give each spelling of one name a number of its own. There, a name that
  // folds to an output's name but is not itself listed in the folder was found under another
  // spelling: that output's.
  const auto names = folded_names_.constFind(FolderKey(path));
  const QString name = GetFileNamePart(path);
  return names != folded_names_.constEnd() && names->contains(name.toCaseFolded()) &&
         !FolderListsName(GetFolderPart(path), name);
}

void OutputClaims::Hold(const QString& path) {
  AddInput(path);
  folded_names_[FolderKey(path)].insert(GetFileNamePart(path).toCaseFolded());
}

QString OutputClaims::Claim(const QString& wanted, const Put& put, bool keep_existing,
                            const std::function<bool(const QString& name)>& may_replace) {
  QString name = wanted;
  const bool held = HeldByRun(name);
  if (held || (keep_existing && !put(name, false))) {
    const QString stem = wanted.endsWith(QStringLiteral(".jpg")) ? wanted.chopped(4) : wanted;
    for (int n = 2;; ++n) {
      // A folder holding this many of one name is not worth searching further.
      if (n > kMaxRenames) throw RuntimeError::FromErrno(EEXIST);
      name = QStringLiteral("%1 (%2).jpg").arg(stem).arg(n);
      if (put(name, false)) break;
      if (may_replace && !HeldByRun(name) && may_replace(name)) {
        put(name, true);
        break;
      }
    }
  } else if (!keep_existing) {
    put(name, true);
  }
  Hold(name);
  return name;
}

}  // namespace halcyra
