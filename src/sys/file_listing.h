#pragma once

#include <QString>
#include <QStringList>

namespace halcyra {

class EventPacer;

// Names (without folder) of the files in `folder` that match the wildcard `pattern`, hidden
// files included, folders excluded, in the order the file system gives them. Raises a
// RuntimeError when the folder cannot be listed.
QStringList ListMatchingNames(const QString& folder, const QString& pattern);

// The matching names whose files can be opened (IsOpenableFile); empty when there are none.
// With a `pacer`, the window's events are let through while a large folder is listed.
QStringList ListFilesInFolder(const QString& folder, const QString& pattern,
                              EventPacer* pacer = nullptr);

// Names of the folder's direct subfolders, links to folders included, in the order the file
// system gives them. With a `pacer`, the window's events are let through while a folder of
// many files is gone through. Raises RuntimeError when the folder cannot be listed.
QStringList ListSubFolderNames(const QString& folder, EventPacer* pacer = nullptr);

// True when the folder's listing holds an entry of exactly this name, byte for byte; false
// also when the folder cannot be listed. A folder that ignores letter case opens "scan.jpg"
// for an entry "Scan.jpg", but lists only the latter.
bool FolderListsName(const QString& folder, const QString& name);

// True when the path names an existing file (not a folder) that can be opened.
bool IsOpenableFile(const QString& path);

}  // namespace halcyra
