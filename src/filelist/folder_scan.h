#pragma once

#include <QString>
#include <QStringList>

namespace halcyra {

class EventPacer;
class Form1;
class ListView;
class Prompts;

// True when the folder name holds a character the scan refuses: a code below 32, from 127 to
// 159, or "?".
bool HasOddCharacters(const QString& name);

// Extends `folders` (each entry ending in a separator) with every folder below its entries,
// level by level. Entries that cannot be listed for lack of rights or because they vanished
// are removed. A folder whose real path is already part of the scan (a link back up the tree)
// is not scanned again. Failures outside the listing are reported through `prompts`.
void GetSubDirectories2016(Prompts& prompts, QStringList& folders, bool deeper);

// Where folder-list entry `entry` lies below the scan's first entry `root`: "" for the root
// itself, else its relative path ending in a separator.
QString SubFolderOf(const QString& entry, const QString& root);

// The paths a folder-list entry contributes for `pattern`: its openable matching files, less
// names beginning with "~" and files whose attribute value is exactly 34. With a `pacer`, the
// window's events are let through while a large folder is listed. Raises RuntimeError when
// the folder cannot be listed.
QStringList FilesOfFolderEntry(const QString& entry, const QString& pattern,
                               EventPacer* pacer = nullptr);

// Appends the paths to the list in batches, letting events through between them as `pacer`
// sees fit; stops when the program is ending. `sub_folders` as for AppendRows.
void AppendRowsPaced(ListView& list, const QStringList& paths, EventPacer& pacer,
                     const QStringList& sub_folders = {});

// "Add All TIFF File(s) In Folder": asks for an extension and a folder and appends every
// matching file of the folder and the folders below it.
void PushButton3_Click(Form1& form);

}  // namespace halcyra
