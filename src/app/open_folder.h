#pragma once

#include <QString>

namespace halcyra {

class Form1;

// Shows the folder in the desktop's file manager. When none answers (none is installed), a box
// says so and names the folder, so that the user can go there another way.
void OpenFolderInDesktop(Form1& form, const QString& folder);

}  // namespace halcyra
