#pragma once

#include <QString>

#include "app/controls.h"

namespace halcyra {

// Appends one row holding the path, at the end of the list.
void AppendRow(ListView& list, const QString& path);
// True when a row's text equals the path exactly (letter case counts, nothing is normalised).
bool ListContainsPath(const ListView& list, const QString& path);

}  // namespace halcyra
