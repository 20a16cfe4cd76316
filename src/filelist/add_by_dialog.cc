/*
 * Handles the add-files button. An open-file dialog filtered to TIFF names returns one selection,
 * which is split into paths. Each path is appended as a row unless RefusedAsInput turns it down.
 * Every step runs as a numbered step of one TrappedProcedure.
 */
#include "filelist/add_by_dialog.h"

#include <QDir>

#include "app/error_report.h"
#include "app/main_window.h"
#include "filelist/file_list.h"
#include "sys/input_file.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/separator.h"

namespace halcyra {

void PushButton1_Click(Form1& form) {
  // A selection too long for the dialog gets its own notice and ends the click at once.
  TrappedProcedure proc(labels::kPushButton1, form.prompts(), [&form](const RuntimeError& error) {
    if (error.number() != kDialogBufferTooSmall) return false;
    form.prompts().MessageBox(QStringLiteral("You've selected too many files to add.\r\r"
                                             "Please try adding via the \"Add All\" button."),
                              kOkOnly, form.ApplicationTitle());
    return true;
  });

  OpenFileDialogSetup setup;
  proc.Step(100, [&] {
    setup.title = QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");
    setup.filter = QStringLiteral("TIFF Files (*.tif*)");
  });
  QString selection;
  proc.Step(102, [&] { selection = form.prompts().OpenFiles(setup); });
  // A cancelled dialog leaves the selection empty and ends the click, and so does a step that
  // failed.
  if (proc.ended() || !proc.Test(104, [&] { return !selection.isEmpty(); })) return;

  QStringList parts;
  proc.Step(106, [&] { parts = selection.split(QChar(u'\0')); });
  // One part is a single file's whole path. More parts hold the folder first and then the names,
  // so C:\a, x.tif and y.tif give C:\a\x.tif and C:\a\y.tif.
  if (proc.Test(108, [&] { return parts.size() == 1; })) {
    proc.Step(110, [&] {
      if (!RefusedAsInput(parts.value(0))) AppendRow(*form.ListView1, parts.value(0));
    });
    return;
  }
  for (qsizetype i = 1; i < parts.size(); ++i) {
    proc.Step(112, [&] {
      // A name with no folder in common (another drive) comes whole.
      const QString path =
          QDir::isAbsolutePath(parts[i]) ? parts[i] : WithSeparator(parts[0]) + parts[i];
      if (!RefusedAsInput(path)) AppendRow(*form.ListView1, CollapseDoubleBackslashes(path));
    });
  }
}

}  // namespace halcyra
