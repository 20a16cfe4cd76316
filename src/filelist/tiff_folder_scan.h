#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace halcyra {

class EventPacer;
class Prompts;

// A file or folder a walk could not look into, and why.
struct PassedOver {
  QString path;
  QString why;
};

// What a walk of a folder tree found: the TIFF files handed on, the other files left out, and
// every file or folder it could not look into.
struct TiffScanCount {
  qsizetype tiffs = 0;
  qsizetype left_out = 0;
  QList<PassedOver> passed_over;
};

// Walks `folder` and every folder below it and hands `take` each folder's files that are TIFFs
// by their first bytes, with that folder (ending in a separator) and where it lies below
// `folder` (SubFolderOf). Unlike the Add Folder button's scan it passes nothing over by its name
// or depth (hidden files, "~" names, names with "?" or control characters, long paths are all
// taken); a folder that cannot be listed, a link back up the tree and a file that cannot be
// read are named in `passed_over`. Stops when the program is ending.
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

// A box's text naming what a walk passed over: "2 files or folders could not be looked into:"
// and the first few of them, each with why.
QString PassedOverText(const QList<PassedOver>& passed_over);

// "3 other files left out: they are not TIFFs" ("1 other file ... it is not a TIFF").
QString LeftOutText(qsizetype left_out);

}  // namespace halcyra
