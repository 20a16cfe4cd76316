#include "filelist/file_list.h"

#include "app/controls.h"
#include "sys/runtime_error.h"

namespace halcyra {

void AppendRow(ListView& list, const QString& path) {
  auto* item = new QTreeWidgetItem(QStringList{path});
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  list.addTopLevelItem(item);
}

bool ListContainsPath(const ListView& list, const QString& path) {
  bool found = false;
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    if (list.topLevelItem(i)->text(0) == path) found = true;
  }
  return found;
}

}  // namespace halcyra
