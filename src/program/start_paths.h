#pragma once

#include <QStringList>

namespace halcyra {

class Form1;

// Puts the files and folders the program was started with on the list, as a drop of them
// would, once the event loop runs: a long folder scan then shows the window and can be closed.
void OpenStartPaths(Form1& form, const QStringList& paths);

}  // namespace halcyra
