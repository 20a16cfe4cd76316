#include "app/folder_picker.h"

#include <QFileDialog>

#include "sys/path_helpers.h"

namespace halcyra {

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initial_folder) {
  const QString start = IsFolder(initial_folder).value_or(false) ? initial_folder : QString();
  return QFileDialog::getExistingDirectory(
      owner, title, start, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

}  // namespace halcyra
