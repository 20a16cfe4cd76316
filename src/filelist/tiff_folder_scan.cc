#include "filelist/tiff_folder_scan.h"

#include <algorithm>
#include <set>

#include "filelist/folder_scan.h"
#include "sys/do_events.h"
#include "sys/file_listing.h"
#include "sys/input_file.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/separator.h"

namespace halcyra {
namespace {

using TakeTiffs =
    std::function<void(const QString& entry, const QString& sub_folder, const QStringList& tiffs)>;

// The path's bytes with every separator as a NUL, which no name holds.
QByteArray OrderKey(const QString& path) {
  QByteArray key = Native(path);
  const char separator = static_cast<char>(SeparatorChar(Separators::kNative).unicode());
  key.replace(separator, '\0');
  return key;
}

}  // namespace

bool PathBytesLess(const QString& a, const QString& b) { return OrderKey(a) < OrderKey(b); }

namespace {

// One folder of the walk: hands on its TIFFs (in PathBytesLess's order when `sorted`) and
// returns its sub-folders to walk.
QStringList WalkFolder(const QString& entry, const QString& root, EventPacer* pacer, bool sorted,
                       TiffScanCount& count, const TakeTiffs& take) {
  const QString folder = entry.chopped(1);
  QStringList names, sub_names;
  try {
    names = ListMatchingNames(folder, QStringLiteral("*"));
    sub_names = ListSubFolderNames(folder, pacer);
  } catch (const RuntimeError& error) {
    count.passed_over.append(
        {folder, QStringLiteral("the folder cannot be listed: ") + error.description()});
    return {};
  }
  QStringList tiffs;
  for (const QString& name : names) {
    // Each look opens a file: a folder of many keeps the window answering.
    if (pacer != nullptr) pacer->Tick();
    const QString path = entry + name;
    const InputLook look = LookAtInput(path);
    switch (look.kind) {
      case InputLook::kTiff:
        tiffs.append(path);
        break;
      case InputLook::kNotTiff:
        ++count.left_out;
        break;
      case InputLook::kNotRegular:
        count.passed_over.append({path, QLatin1String(kNotAnInputReason)});
        break;
      case InputLook::kUnreadable:
        count.passed_over.append({path, QStringLiteral("cannot be read: ") + look.why});
        break;
    }
  }
  if (sorted) std::sort(tiffs.begin(), tiffs.end(), PathBytesLess);
  count.tiffs += tiffs.size();
  if (!tiffs.isEmpty()) take(entry, SubFolderOf(entry, root), tiffs);
  QStringList subs;
  for (const QString& name : sub_names) subs.append(WithSeparator(entry + name));
  if (sorted) std::sort(subs.begin(), subs.end(), PathBytesLess);
  return subs;
}

// The walk of both orders: the file system's level by level, or sorted and depth-first.
TiffScanCount Walk(const QString& folder, EventPacer* pacer, bool sorted, const TakeTiffs& take) {
  TiffScanCount count;
  // A folder given with its separator (a root always is) gives single separators.
  const QString root = CollapseDoubleBackslashes(WithSeparator(folder));
  // Each folder is walked once by its real path: a link back up the tree is named, not followed.
  std::set<QString> seen;
  QStringList pending{root};
  while (!pending.isEmpty() && !EndRequested()) {
    const QString entry = pending.takeFirst();
    const QString real = CanonicalPath(entry);
    if (!real.isEmpty() && !seen.insert(real).second) {
      count.passed_over.append(
          {entry.chopped(1),
           QStringLiteral("a link to a folder walked already: ") + DisplayPath(real)});
      continue;
    }
    const QStringList subs = WalkFolder(entry, root, pacer, sorted, count, take);
    // Sorted, each folder's tree is walked whole before its next sibling.
    pending = sorted ? subs + pending : pending + subs;
  }
  return count;
}

}  // namespace

TiffScanCount ForEachTiffBelow(Prompts&, const QString& folder, EventPacer* pacer,
                               const TakeTiffs& take) {
  return Walk(folder, pacer, false, take);
}

TiffScanCount ForEachTiffBelowSorted(Prompts&, const QString& folder, const TakeTiffs& take) {
  return Walk(folder, nullptr, true, take);
}

QString PassedOverText(const QList<PassedOver>& passed_over) {
  constexpr qsizetype kNamed = 10;
  QString text = passed_over.size() == 1
                     ? QStringLiteral("1 file or folder could not be looked into for TIFFs:")
                     : QStringLiteral("%1 files or folders could not be looked into for TIFFs:")
                           .arg(passed_over.size());
  for (qsizetype i = 0; i < passed_over.size() && i < kNamed; ++i) {
    text += QLatin1Char('\n') + DisplayPath(passed_over[i].path) + QStringLiteral(": ") +
            passed_over[i].why;
  }
  if (passed_over.size() > kNamed) {
    text += QStringLiteral("\n... and %1 more").arg(passed_over.size() - kNamed);
  }
  return text;
}

QString LeftOutText(qsizetype left_out) {
  if (left_out == 1) return QStringLiteral("1 other file left out: it is not a TIFF");
  return QStringLiteral("%1 other files left out: they are not TIFFs").arg(left_out);
}

}  // namespace halcyra
