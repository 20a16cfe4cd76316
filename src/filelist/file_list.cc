#include "filelist/file_list.h"

#include "app/controls.h"
#include "sys/runtime_error.h"

namespace halcyra {

void AppendRow(ListView& list, const QString& path) {
  auto* item = new QTreeWidgetItem(QStringList{path});
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  list.addTopLevelItem(item);
}

int RowCount(const ListView& list) { return list.topLevelItemCount(); }

QString RowText(const ListView& list, int position) {
  const QTreeWidgetItem* item = list.topLevelItem(position - 1);
  // A row that vanished while a long action let the window work: the list's own failure.
  if (item == nullptr) throw RuntimeError(35600, QStringLiteral("Index out of bounds"));
  return item->text(0);
}

bool ListContainsPath(const ListView& list, const QString& path) {
  bool found = false;
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    if (list.topLevelItem(i)->text(0) == path) found = true;
  }
  return found;
}

}  // namespace halcyra
