#pragma once

#include <QString>

namespace halcyra {

class Form1;

// The skin beside the program: a Qt style sheet in "x/o.cjs".
QString SkinFilePath(const QString& app_dir);
// Gives the window, its frames and option buttons the button-face colour and applies the skin
// sheet, when the skin file is there. Raises RuntimeError when the sheet cannot be read.
void ApplySkin(Form1& form);
// Loads "HAND-M.CUR" as the window's custom pointer. Raises RuntimeError for a file that is no
// valid cursor.
void LoadHandPointer(Form1& form, const QString& cursor_path);
// Sets the window's pointer to `value` unless it shows the hourglass.
void HoverRule(Form1& form, int value);

}  // namespace halcyra
