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

// As ForEachTiffBelow, in one order whatever the file system or the locale: a folder's own
// TIFFs by the bytes of their names, then each folder in it by the bytes of its name, walked
// whole before the next. The command line's order, so that two runs over one tree list and
// number its files alike; the window keeps the file system's.
TiffScanCount ForEachTiffBelowSorted(
    Prompts& prompts, const QString& folder,
    const std::function<void(const QString& entry, const QString& sub_folder,
                             const QStringList& tiffs)>& take);

// Whether path `a` comes before path `b` in that order: their bytes compared, a separator
// counting less than any byte of a name, so that a folder's tree comes whole before a
// sibling whose name only begins like the folder's ("a/..." before "a.b/").
bool PathBytesLess(const QString& a, const QString& b);

// "3 other files left out: they are not TIFFs" ("1 other file ... it is not a TIFF").
QString LeftOutText(qsizetype left_out);

}  // namespace halcyra
