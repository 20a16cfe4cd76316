#pragma once

#include <QString>
#include <QStringList>

#include "app/controls.h"

namespace halcyra {

// Appends one row holding the path, at the end of the list.
void AppendRow(ListView& list, const QString& path);
// Appends one row per path, in order, as AppendRow does one by one, but as one insertion. Rows
// found below a folder that was added carry the folder they lie in relative to it
// (`sub_folders[i]` for `paths[i]`, "" or ending in a separator; none for rows added one by one),
// so that their results can keep the tree.
void AppendRows(ListView& list, const QStringList& paths, const QStringList& sub_folders = {});
// Exchanges what two rows hold (path and sub-folder).
void SwapRows(QTreeWidgetItem& a, QTreeWidgetItem& b);
// True when a row's text equals the path exactly (letter case counts, nothing is normalised).
bool ListContainsPath(const ListView& list, const QString& path);

}  // namespace halcyra
