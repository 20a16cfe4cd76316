#include "filelist/file_list.h"

#include "app/controls.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

// A row whose tooltip is always its whole path, also after rows swapped their texts.
class PathRow : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  QVariant data(int column, int role) const override {
    return QTreeWidgetItem::data(column, role == Qt::ToolTipRole ? Qt::DisplayRole : role);
  }
};

QTreeWidgetItem* NewRow(const QString& path) {
  auto* item = new PathRow(QStringList{path});
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

void AppendRow(ListView& list, const QString& path) { list.addTopLevelItem(NewRow(path)); }

void AppendRows(ListView& list, const QStringList& paths) {
  QList<QTreeWidgetItem*> items;
  items.reserve(paths.size());
  for (const QString& path : paths) items.append(NewRow(path));
  list.addTopLevelItems(items);
}

bool ListContainsPath(const ListView& list, const QString& path) {
  bool found = false;
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    if (list.topLevelItem(i)->text(0) == path) found = true;
  }
  return found;
}

}  // namespace halcyra
