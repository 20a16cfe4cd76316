#pragma once

#include <QPoint>
#include <Qt>

class QTreeWidgetItem;

namespace halcyra {

class Form1;

// Double-click anywhere in the list: removes the selected row unless the window is busy.
void ListView1_DblClick(Form1& form);
// The Delete key, with any modifiers, removes the selected row unless the window is busy.
void ListView1_KeyDown(Form1& form, int key, Qt::KeyboardModifiers shift);
// "Clear List": removes every row unless the window is busy.
void PushButton4_Click(Form1& form);

// Moving rows by dragging them. The press marks the button as down; a pressed row is picked up;
// each move over another row exchanges the two rows' texts; the release ends the move.
void ListView1_MouseDown(Form1& form);
void ListView1_ItemClick(Form1& form, QTreeWidgetItem* item);
// `position` in the list's own (viewport) coordinates; `screen` the pointer on the screen.
void ListView1_MouseMove(Form1& form, QPoint position, QPoint screen);
void ListView1_MouseUp(Form1& form);

// Screen heights above and below which a move that exchanges rows scrolls the list.
inline constexpr int kScrollUpBelowY = 305;
inline constexpr int kScrollDownAboveY = 364;

}  // namespace halcyra
