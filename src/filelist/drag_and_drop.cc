/*
 * Accepts drags of local files and folders onto the list and turns a drop into rows. Dropped files
 * are appended as given, and dropped folders are scanned for TIFF files folder by folder. Once all
 * paths are done, the counts of files left out and passed over are reported.
 */
#include "filelist/drag_and_drop.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/main_window.h"
#include "filelist/file_list.h"
#include "filelist/folder_scan.h"
#include "filelist/tiff_folder_scan.h"
#include "sys/do_events.h"
#include "sys/input_file.h"
#include "sys/path_helpers.h"

namespace halcyra {

bool IsFileList(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return false;
  // A single URL that is not a local file refuses the whole drag.
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return false;
  }
  return true;
}

void ListView1_OLEDragOver(Form1& form, QDragMoveEvent* event) {
  (void)form;
  if (IsFileList(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
  }
}

void ListView1_OLEDragDrop(Form1& form, QDropEvent* event) {
  // Whatever reaches the drop is handled as the files it names; other data was refused above.
  if (!IsFileList(event->mimeData())) {
    event->ignore();
    return;
  }
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Each path is turned to native separators before anything checks or lists it.
    paths.append(QDir::toNativeSeparators(url.toLocalFile()));
  }
  event->acceptProposedAction();
  AddDroppedPaths(form, paths);
}

void AddDroppedPaths(Form1& form, const QStringList& paths) {
  Form1::LongAction long_action(form);
  qsizetype left_out = 0;
  QList<PassedOver> passed_over;
  for (const QString& path : paths) {
    // A path whose folder check fails counts as a file and goes to RefusedAsInput like one.
    if (!IsFolder(path).value_or(false)) {
      if (!RefusedAsInput(path)) AppendRow(*form.ListView1, path);
      continue;
    }
    EventPacer pacer;
    // Rows appear folder by folder, so a long scan shows its progress and can be left.
    const TiffScanCount scan = ForEachTiffBelow(
        form.prompts(), path, &pacer,
        [&](const QString&, const QString& sub_folder, const QStringList& tiffs) {
          AppendRowsPaced(*form.ListView1, tiffs, pacer, QStringList(tiffs.size(), sub_folder));
        });
    left_out += scan.left_out;
    passed_over += scan.passed_over;
    // When the program is ending, the drop stops at once, with neither the left-out text nor the
    // passed-over notice.
    if (EndRequested()) return;
  }
  // The bar's text is left alone while a conversion is running.
  if (left_out > 0 && !form.ConversionRunning) form.ProgressBar1->SetText(LeftOutText(left_out));
  if (!passed_over.isEmpty()) {
    form.prompts().MessageBox(PassedOverText(passed_over), kOkOnly | kExclamation,
                              form.ApplicationTitle());
  }
}

}  // namespace halcyra
