#include "filelist/tiff_folder_scan.h"

#include "filelist/folder_scan.h"
#include "sys/do_events.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/tiff_signature.h"

namespace halcyra {

TiffScanCount ForEachTiffBelow(
    Prompts& prompts, const QString& folder, EventPacer* pacer,
    const std::function<void(const QString& entry, const QString& sub_folder,
                             const QStringList& tiffs)>& take) {
  TiffScanCount count;
  QStringList folders{WithSeparator(folder)};
  GetSubDirectories2016(prompts, folders, true);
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
    count.tiffs += tiffs.size();
    if (!tiffs.isEmpty()) take(entry, SubFolderOf(entry, folders.first()), tiffs);
  }
  return count;
}

QString LeftOutText(qsizetype left_out) {
  if (left_out == 1) return QStringLiteral("1 other file left out: it is not a TIFF");
  return QStringLiteral("%1 other files left out: they are not TIFFs").arg(left_out);
}

}  // namespace halcyra
