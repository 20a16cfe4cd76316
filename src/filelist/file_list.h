#pragma once

#include <QString>
#include <QStringList>

#include "app/controls.h"

namespace halcyra {

// Appends one row holding the path, at the end of the list.
void AppendRow(ListView& list, const QString& path);
// Appends one row per path, in order, as AppendRow does one by one, but as one insertion.
void AppendRows(ListView& list, const QStringList& paths);
// True when a row's text equals the path exactly (letter case counts, nothing is normalised).
bool ListContainsPath(const ListView& list, const QString& path);

}  // namespace halcyra
