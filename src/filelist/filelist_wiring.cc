/*
 * Ties the list's buttons and its mouse, key and drag signals to the handlers of the list files,
 * each lambda carrying the form's pointer. With the form as each connection's context, Qt drops
 * every connection when the form is destroyed.
 */
#include "filelist/filelist_wiring.h"

#include <QDropEvent>

#include "app/main_window.h"
#include "filelist/add_by_dialog.h"
#include "filelist/drag_and_drop.h"
#include "filelist/folder_scan.h"
#include "filelist/list_editing.h"
#include "filelist/sample_files.h"

namespace halcyra {

void WireFileList(Form1& form) {
  Form1* f = &form;
  ListView* list = f->ListView1;
  QObject::connect(f->PushButton1, &QPushButton::clicked, f, [f] { PushButton1_Click(*f); });
  QObject::connect(f->PushButton3, &QPushButton::clicked, f, [f] { PushButton3_Click(*f); });
  QObject::connect(f->PushButton4, &QPushButton::clicked, f, [f] { PushButton4_Click(*f); });
  QObject::connect(f->PushButton5, &QPushButton::clicked, f, [f] { PushButton5_Click(*f); });
  QObject::connect(list, &ListView::dragOver, f,
                   [f](QDragMoveEvent* event) { ListView1_OLEDragOver(*f, event); });
  QObject::connect(list, &ListView::dropped, f,
                   [f](QDropEvent* event) { ListView1_OLEDragDrop(*f, event); });
  QObject::connect(list, &ListView::dblClick, f, [f] { ListView1_DblClick(*f); });
  // The modifiers are passed on, though ListView1_KeyDown reacts to Delete whatever they are.
  QObject::connect(list, &ListView::keyDown, f, [f](int key, Qt::KeyboardModifiers shift) {
    ListView1_KeyDown(*f, key, shift);
  });
  QObject::connect(list, &ListView::mouseDown, f, [f] { ListView1_MouseDown(*f); });
  // A row counts as clicked when it is pressed, so the press starts moving it.
  QObject::connect(list, &QTreeWidget::itemPressed, f,
                   [f](QTreeWidgetItem* item) { ListView1_ItemClick(*f, item); });
  // Both points go on: the viewport point picks the row under the pointer, and the screen point
  // decides the scrolling.
  QObject::connect(list, &ListView::mouseMoved, f, [f](QPoint position, QPoint screen) {
    ListView1_MouseMove(*f, position, screen);
  });
  QObject::connect(list, &ListView::mouseUp, f, [f] { ListView1_MouseUp(*f); });
  // The sample-list store is handed to the form as a callable rather than connected to a signal.
  f->StoreSampleList = [f] { StoreSampleList(*f); };
}

}  // namespace halcyra
