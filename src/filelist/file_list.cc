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
    if (role != Qt::ToolTipRole) return QTreeWidgetItem::data(column, role);
    // The whole path, and after a run what became of it.
    const QString path = QTreeWidgetItem::data(column, Qt::DisplayRole).toString();
    const QString outcome = QTreeWidgetItem::data(column, kOutcomeRole).toString();
    return outcome.isEmpty() ? path : path + QLatin1Char('\n') + outcome;
  }
};

QTreeWidgetItem* NewRow(const QString& path) {
  auto* item = new PathRow(QStringList{path});
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

void AppendRow(ListView& list, const QString& path) { list.addTopLevelItem(NewRow(path)); }

void AppendRows(ListView& list, const QStringList& paths, const QStringList& sub_folders) {
  QList<QTreeWidgetItem*> items;
  items.reserve(paths.size());
  for (qsizetype i = 0; i < paths.size(); ++i) {
    QTreeWidgetItem* item = NewRow(paths[i]);
    if (i < sub_folders.size() && !sub_folders[i].isEmpty()) {
      item->setData(0, kSubFolderRole, sub_folders[i]);
    }
    items.append(item);
  }
  list.addTopLevelItems(items);
}

void SwapRows(QTreeWidgetItem& a, QTreeWidgetItem& b) {
  // A moved row no longer stands where its run left it.
  if (auto* list = qobject_cast<ListView*>(a.treeWidget())) ClearRowOutcomes(*list);
  const QString text = a.text(0);
  const QVariant sub_folder = a.data(0, kSubFolderRole);
  a.setText(0, b.text(0));
  a.setData(0, kSubFolderRole, b.data(0, kSubFolderRole));
  b.setText(0, text);
  b.setData(0, kSubFolderRole, sub_folder);
}

bool ListContainsPath(const ListView& list, const QString& path) {
  bool found = false;
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    if (list.topLevelItem(i)->text(0) == path) found = true;
  }
  return found;
}

}  // namespace halcyra
