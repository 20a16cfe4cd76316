#pragma once

#include <QString>

namespace halcyra {

class ListView;

// Appends one row holding the path, at the end of the list.
void AppendRow(ListView& list, const QString& path);
// The number of rows.
int RowCount(const ListView& list);
// The text of row `position`, counted from 1.
QString RowText(const ListView& list, int position);
// True when a row's text equals the path exactly (letter case counts, nothing is normalised).
bool ListContainsPath(const ListView& list, const QString& path);

}  // namespace halcyra
