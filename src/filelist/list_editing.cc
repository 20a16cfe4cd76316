/*
 * Removes rows by double-click, Delete or the clear button, and moves rows by dragging. A press
 * picks up a row, and each move over a row with other text swaps the two rows' contents. The
 * form's DragItem and HoverItem point at rows in play and must be cleared before those rows are
 * deleted.
 */
#include "filelist/list_editing.h"

#include <QCursor>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include "app/appearance.h"
#include "app/error_report.h"
#include "app/main_window.h"
#include "filelist/file_list.h"
#include "sys/free_memory.h"

namespace halcyra {
namespace {

// The hourglass pointer marks a running job, and rows stay untouched while it shows.
bool IsBusy(const Form1& form) { return form.MousePointer() == kHourglass; }

// Forgets the drag state's references to a row that is about to go.
void ForgetRow(Form1& form, const QTreeWidgetItem* item) {
  if (form.DragItem == item) form.DragItem = nullptr;
  if (form.HoverItem == item) form.HoverItem = nullptr;
}

void RemoveSelectedRow(Form1& form) {
  if (IsBusy(form)) return;
  ListView& list = *form.ListView1;
  if (list.topLevelItemCount() == 0) return;
  const QList<QTreeWidgetItem*> selected = list.selectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* row = selected.first();
  ForgetRow(form, row);
  delete list.takeTopLevelItem(list.indexOfTopLevelItem(row));
}

// The drag pointer from "drag.ico" beside the program; a missing or broken file keeps the arrow.
void ShowDragPointer(Form1& form) {
  QWidget* surface = form.ListView1->viewport();
  const QImage image(form.AppDir() + QStringLiteral("/drag.ico"), "ICO");
  if (image.isNull()) {
    surface->unsetCursor();
    return;
  }
  surface->setCursor(QCursor(QPixmap::fromImage(image)));
}

}  // namespace

void ListView1_DblClick(Form1& form) { RemoveSelectedRow(form); }

void ListView1_KeyDown(Form1& form, int key, Qt::KeyboardModifiers shift) {
  (void)shift;
  if (key == Qt::Key_Delete) RemoveSelectedRow(form);
}

void PushButton4_Click(Form1& form) {
  TrappedProcedure proc(labels::kPushButton4, form.prompts());
  if (IsBusy(form)) return;
  // The row pointers are dropped first, since clear() deletes every item they could point to.
  proc.Step(100, [&] {
    form.DragItem = nullptr;
    form.HoverItem = nullptr;
    form.ListView1->clear();
    ReturnFreedMemory();
  });
}

void ListView1_MouseDown(Form1& form) { form.ListButtonDown = true; }

void ListView1_ItemClick(Form1& form, QTreeWidgetItem* item) {
  ShowDragPointer(form);
  // With the list's own drag turned off, a press and move only swaps rows and never starts a Qt
  // drag.
  form.ListView1->setDragEnabled(false);
  form.DragItem = item;
}

void ListView1_MouseMove(Form1& form, QPoint position, QPoint screen) {
  if (!IsBusy(form)) HoverRule(form, kDefaultPointer);
  if (!form.ListButtonDown) return;
  ListView& list = *form.ListView1;
  form.HoverItem = list.itemAt(position);
  QTreeWidgetItem* hover = form.HoverItem;
  QTreeWidgetItem* drag = form.DragItem;
  // Rows with equal text never swap, which also keeps the pressed row from swapping with itself.
  if (hover != nullptr && drag != nullptr && hover->text(0) != drag->text(0)) {
    SwapRows(*drag, *hover);
    list.setCurrentItem(hover);
    // The dragged path now lies in the hovered row, so that row is the one carried on.
    form.DragItem = hover;
    const int row = list.indexOfTopLevelItem(hover);
    // A swap high on the screen, say at y 300 on row 4, scrolls row 3 into view. Past y 364 on any
    // row but the last, the next row is scrolled into view instead.
    if (screen.y() < kScrollUpBelowY && row > 0) {
      list.scrollToItem(list.topLevelItem(row - 1));
    } else if (screen.y() > kScrollDownAboveY && row < list.topLevelItemCount() - 1) {
      list.scrollToItem(list.topLevelItem(row + 1));
    }
  }
  form.HoverItem = nullptr;
}

void ListView1_MouseUp(Form1& form) {
  form.ListButtonDown = false;
  // The list's own arrow, not the window's pointer, which is the hourglass during a run.
  form.ListView1->viewport()->setCursor(Qt::ArrowCursor);
}

}  // namespace halcyra
