#pragma once

#include <QStringList>

class QDragMoveEvent;
class QDropEvent;
class QMimeData;

namespace halcyra {

class Form1;

// True when the dragged data is a list of local files and folders.
bool IsFileList(const QMimeData* data);

// Refuses anything but a list of local files while it is dragged over the list.
void ListView1_OLEDragOver(Form1& form, QDragMoveEvent* event);

// Appends the dropped files as given and every TIFF file (by its first bytes) found in and below
// the dropped folders; the bar says how many other files were left out.
void ListView1_OLEDragDrop(Form1& form, QDropEvent* event);

// The drop itself, given the dropped paths in the order of the drag.
void AddDroppedPaths(Form1& form, const QStringList& paths);

}  // namespace halcyra
