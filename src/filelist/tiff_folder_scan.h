#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace halcyra {

class EventPacer;
class Prompts;

// What a walk of a folder tree found: the TIFF files handed on, and the other files left out.
struct TiffScanCount {
  qsizetype tiffs = 0;
  qsizetype left_out = 0;
};

// Walks `folder` and every folder below it as the folder scan does (a link back up the tree is
// walked once, "~" names and hidden archive files are left out) and hands `take` each folder's
// files that are TIFFs by their first bytes, with that folder (ending in a separator) and where
// it lies below `folder` (SubFolderOf). A folder
// that vanished or cannot be listed gives nothing. Stops when the program is ending.
TiffScanCount ForEachTiffBelow(
    Prompts& prompts, const QString& folder, EventPacer* pacer,
    const std::function<void(const QString& entry, const QString& sub_folder,
                             const QStringList& tiffs)>& take);

// "3 other files left out: they are not TIFFs" ("1 other file ... it is not a TIFF").
QString LeftOutText(qsizetype left_out);

}  // namespace halcyra
