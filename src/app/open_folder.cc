/*
 * Asks the shell service to open the folder as a local URL. When that reports failure, a warning
 * box names the folder's display path.
 */
#include "app/open_folder.h"

#include <QUrl>

#include "app/main_window.h"
#include "app/prompts.h"
#include "sys/path_helpers.h"

namespace halcyra {

void OpenFolderInDesktop(Form1& form, const QString& folder) {
  if (form.shell().OpenInDesktop(QUrl::fromLocalFile(folder))) return;
  form.prompts().MessageBox(
      QStringLiteral("No file manager could be started to open the folder:\n%1")
          .arg(DisplayPath(folder)),
      kOkOnly | kExclamation, form.ApplicationTitle());
}

}  // namespace halcyra
