/*
 * Queues the drop of the start paths for the event loop's first turn, through a zero-delay timer.
 */
#include "program/start_paths.h"

#include <QTimer>

#include "app/main_window.h"
#include "filelist/drag_and_drop.h"

namespace halcyra {

void OpenStartPaths(Form1& form, const QStringList& paths) {
  if (paths.isEmpty()) return;
  // The list is copied into the lambda, and with the form as context the call is dropped if the
  // form is destroyed first.
  QTimer::singleShot(0, &form, [&form, paths] { AddDroppedPaths(form, paths); });
}

}  // namespace halcyra
