#include "filelist/tiff_folder_scan.h"

#include <algorithm>

#include "filelist/folder_scan.h"
#include "sys/do_events.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/tiff_signature.h"

namespace halcyra {

namespace {

using TakeTiffs =
    std::function<void(const QString& entry, const QString& sub_folder, const QStringList& tiffs)>;

TiffScanCount TakeTiffsOf(const QStringList& folders, EventPacer* pacer, bool sorted,
                          const TakeTiffs& take);

// The path's bytes with every separator as a NUL, which no name holds.
QByteArray OrderKey(const QString& path) {
  QByteArray key = Native(path);
  const char separator = static_cast<char>(SeparatorChar(Separators::kNative).unicode());
  key.replace(separator, '\0');
  return key;
}

}  // namespace

bool PathBytesLess(const QString& a, const QString& b) { return OrderKey(a) < OrderKey(b); }

TiffScanCount ForEachTiffBelow(Prompts& prompts, const QString& folder, EventPacer* pacer,
                               const TakeTiffs& take) {
  QStringList folders{WithSeparator(folder)};
  GetSubDirectories2016(prompts, folders, true);
  return TakeTiffsOf(folders, pacer, false, take);
}

TiffScanCount ForEachTiffBelowSorted(Prompts& prompts, const QString& folder,
                                     const TakeTiffs& take) {
  QStringList folders{WithSeparator(folder)};
  GetSubDirectories2016(prompts, folders, true);
  // The root keeps its place: it begins every other entry.
  std::sort(folders.begin(), folders.end(), PathBytesLess);
  return TakeTiffsOf(folders, nullptr, true, take);
}

namespace {

TiffScanCount TakeTiffsOf(const QStringList& folders, EventPacer* pacer, bool sorted,
                          const TakeTiffs& take) {
  TiffScanCount count;
  for (const QString& entry : folders) {
    if (EndRequested()) break;
    QStringList files;
    try {
      files = FilesOfFolderEntry(entry, QStringLiteral("*.*"), pacer);
    } catch (const RuntimeError&) {
      continue;
    }
    QStringList tiffs;
    for (const QString& file : files) {
      // Each look opens a file: a folder of many keeps the window answering.
      if (pacer != nullptr) pacer->Tick();
      if (IsTiffFile(file)) {
        tiffs.append(file);
      } else {
        ++count.left_out;
      }
    }
    if (sorted) std::sort(tiffs.begin(), tiffs.end(), PathBytesLess);
    count.tiffs += tiffs.size();
    if (!tiffs.isEmpty()) take(entry, SubFolderOf(entry, folders.first()), tiffs);
  }
  return count;
}

}  // namespace

QString LeftOutText(qsizetype left_out) {
  if (left_out == 1) return QStringLiteral("1 other file left out: it is not a TIFF");
  return QStringLiteral("%1 other files left out: they are not TIFFs").arg(left_out);
}

}  // namespace halcyra
