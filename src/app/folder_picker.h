#pragma once

#include <QString>

class QWidget;

namespace halcyra {

// Lets the user choose one existing folder, starting at `initial_folder` (the default place
// when it is empty or gone). Returns the folder's path (the root keeps its separator, other
// folders have none at the end) or "" when the user cancels.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initial_folder);

}  // namespace halcyra
