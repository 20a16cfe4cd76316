#include "app/folder_picker.h"

#include <QDir>
#include <QFileDialog>

#include "sys/path_helpers.h"

namespace halcyra {

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initial_folder) {
  const QString start = IsFolder(initial_folder).value_or(false) ? initial_folder : QString();
  // Qt's dialogs answer with "/"; the program's paths use the system's separator.
  return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(
      owner, title, start, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks));
}

}  // namespace halcyra
