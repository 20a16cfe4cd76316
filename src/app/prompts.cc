/*
 * Implements the prompts with Qt dialogs modal to the owner widget, and joins a multi-file
 * selection into one NUL-separated text: the deepest common folder, then each file relative to it.
 * Message styles select the icon and buttons through bit fields, and CR line breaks become LF
 * before a text is shown.
 */
#include "app/prompts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/folder_picker.h"
#include "sys/runtime_error.h"

namespace halcyra {

namespace {

bool IsWithin(const QString& folder, const QString& ancestor) {
  if (folder == ancestor) return true;
  // The separator is appended so that "/a/bc" does not count as within "/a/b". A root such as "/"
  // already ends with one.
  const QString prefix = ancestor.endsWith(QLatin1Char('/')) ? ancestor : ancestor + u'/';
  return folder.startsWith(prefix);
}

// The deepest folder that holds every path; a search or recent view can pick files of
// several folders at once.
QString CommonFolder(const QStringList& paths) {
  // Starts at the first file's folder and climbs one parent at a time until each file's folder
  // lies within it. For example, /p/a/x.tif and /p/b/y.tif give /p.
  QString common = QFileInfo(paths.front()).absolutePath();
  for (const QString& path : paths) {
    const QString folder = QFileInfo(path).absolutePath();
    while (!IsWithin(folder, common)) {
      const QString parent = QFileInfo(common).absolutePath();
      if (parent == common) break;  // a root: nothing shared, as with another drive
      common = parent;
    }
  }
  return common;
}

}  // namespace

QString JoinDialogSelection(const QStringList& paths) {
  QString joined;
  // No paths, as on cancel, leave the text empty.
  if (paths.size() == 1) {
    joined = paths.front();
  } else if (paths.size() > 1) {
    // Each name is relative to the common folder, so every file keeps its own folder.
    joined = CommonFolder(paths);
    const QDir folder(joined);
    for (const QString& path : paths) {
      // For example, /p/a/x.tif and /p/b/y.tif join to /p, NUL, a/x.tif, NUL, b/y.tif.
      joined += QChar(0) + folder.relativeFilePath(QFileInfo(path).absoluteFilePath());
    }
  }
  // The limit counts the characters of the joined text, NUL separators included.
  if (joined.size() > kMaxFileSize) throw RuntimeError(kDialogBufferTooSmall);
  return joined;
}

Answer QtPrompts::MessageBox(const QString& text, int style, const QString& title) {
  QMessageBox box(owner_);
  box.setWindowTitle(title);
  // The message texts use CR for line breaks; Qt breaks lines at LF.
  QString shown = text;
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'));
  box.setText(shown);
  // Bits 0x30 carry the icon and bits 0x7 the buttons. kOkOnly | kExclamation (48) gives a warning
  // with OK, and any button code other than kYesNo gives OK.
  box.setIcon((style & 0x30) == kExclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
  if ((style & 0x7) == kYesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  const int result = box.exec();
  if (result == QMessageBox::Yes) return Answer::kYes;
  if (result == QMessageBox::No) return Answer::kNo;
  // Any other result, such as an OK box being closed, counts as OK.
  return Answer::kOk;
}

QString ResultBoxText(const QString& text, const QString& summary) {
  const qsizetype end = text.indexOf(QLatin1Char('\n'));
  const QString first = end < 0 ? text : text.left(end);
  const QString rest = end < 0 ? QString() : text.mid(end);
  // For example, text "Done.\nerr" with summary "2 files" gives "Done.\n2 files\nerr". An empty
  // summary leaves the text as it is.
  return summary.isEmpty() ? text : first + QLatin1Char('\n') + summary + rest;
}

bool QtPrompts::ResultBox(const QString& text, const QString& summary, const QString& title) {
  QMessageBox box(owner_);
  box.setWindowTitle(title);
  box.setText(ResultBoxText(text, summary));
  QPushButton* open = box.addButton(QStringLiteral("Open Folder"), QMessageBox::ActionRole);
  box.addButton(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
  // True only when the Open Folder button was the one clicked.
  return box.clickedButton() == open;
}

QString QtPrompts::InputBox(const QString& prompt, const QString& title,
                            const QString& default_text) {
  QString shown = prompt;
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  bool ok = false;
  const QString answer =
      QInputDialog::getText(owner_, title, shown, QLineEdit::Normal, default_text, &ok);
  // Cancel returns an empty text, whatever was typed.
  return ok ? answer : QString();
}

QString QtPrompts::OpenFiles(const OpenFileDialogSetup& setup) {
  const QStringList paths =
      QFileDialog::getOpenFileNames(owner_, setup.title, QString(), setup.filter);
  // Qt's paths use "/"; the program's use the system's separator.
  return QDir::toNativeSeparators(JoinDialogSelection(paths));
}

QString QtPrompts::BrowseForFolder(const QString& title, const QString& initial_folder) {
  return halcyra::BrowseForFolder(owner_, title, initial_folder);
}

}  // namespace halcyra
