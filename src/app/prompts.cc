#include "app/prompts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

#include "app/folder_picker.h"
#include "sys/runtime_error.h"

namespace halcyra {

QString JoinDialogSelection(const QStringList& paths) {
  QString joined;
  if (paths.size() == 1) {
    joined = paths.front();
  } else if (paths.size() > 1) {
    joined = QFileInfo(paths.front()).absolutePath();
    for (const QString& path : paths) joined += QChar(0) + QFileInfo(path).fileName();
  }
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
  box.setIcon((style & 0x30) == kExclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
  if ((style & 0x7) == kYesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  const int result = box.exec();
  if (result == QMessageBox::Yes) return Answer::kYes;
  if (result == QMessageBox::No) return Answer::kNo;
  return Answer::kOk;
}

QString QtPrompts::InputBox(const QString& prompt, const QString& title,
                            const QString& default_text) {
  QString shown = prompt;
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  bool ok = false;
  const QString answer =
      QInputDialog::getText(owner_, title, shown, QLineEdit::Normal, default_text, &ok);
  return ok ? answer : QString();
}

QString QtPrompts::OpenFiles(const OpenFileDialogSetup& setup) {
  const QStringList paths =
      QFileDialog::getOpenFileNames(owner_, setup.title, QString(), setup.filter);
  return JoinDialogSelection(paths);
}

QString QtPrompts::BrowseForFolder(const QString& title, const QString& initial_folder) {
  return halcyra::BrowseForFolder(owner_, title, initial_folder);
}

}  // namespace halcyra
