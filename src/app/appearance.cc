/*
 * Styles the main window from files beside the program and sets its mouse pointer. ApplySkin does
 * nothing when the skin file is missing, a folder, hidden or a system file; otherwise it paints
 * the window and five of its surfaces with the application's button colour, then loads the file as
 * the window's style sheet. LoadHandPointer checks the cursor file's header itself and reads the
 * hot spot from it before Qt decodes the picture. HoverRule never replaces the hourglass.
 */
#include "app/appearance.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

#include "app/main_window.h"
#include "sys/file_attributes.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

constexpr int kInvalidPicture = 481;

// Only the Window role of the widget's own palette changes; every other role keeps its value.
void PaintButtonFace(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

}  // namespace

QString SkinFilePath(const QString& app_dir) { return app_dir + QStringLiteral("/x/o.cjs"); }

void ApplySkin(Form1& form) {
  const QString path = SkinFilePath(form.AppDir());
  const std::optional<int> attributes = GetFileAttributes(path);
  // When no attributes come back, the skin is treated as absent and the window is left as it is,
  // with no error.
  if (!attributes || (*attributes & (kDirectory | kHidden | kSystem)) != 0) return;

  const QColor button_face = QApplication::palette().color(QPalette::Button);
  PaintButtonFace(&form, button_face);
  for (QWidget* surface : {static_cast<QWidget*>(form.Frame3), static_cast<QWidget*>(form.Option2),
                           static_cast<QWidget*>(form.Option1), static_cast<QWidget*>(form.Frame1),
                           static_cast<QWidget*>(form.Frame2)}) {
    PaintButtonFace(surface, button_face);
  }

  QFile sheet(path);
  // A file that passed the attribute check can still fail to open, and that failure is raised,
  // unlike a missing file.
  if (!sheet.open(QIODevice::ReadOnly)) throw RuntimeError(kPathFileAccessError);
  form.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

void LoadHandPointer(Form1& form, const QString& cursor_path) {
  QFile file(cursor_path);
  if (!file.open(QIODevice::ReadOnly)) throw RuntimeError(kPathFileAccessError);
  const QByteArray bytes = file.readAll();
  // A cursor file: ICONDIR (reserved 0, type 2, count) and entries whose plane and bit-count
  // fields hold the hot spot.
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  // 22 bytes is the 6-byte header plus one 16-byte entry; the hot spot is taken from the first
  // entry only.
  if (bytes.size() < 22 || qFromLittleEndian<quint16>(data) != 0 ||
      qFromLittleEndian<quint16>(data + 2) != 2 || qFromLittleEndian<quint16>(data + 4) == 0) {
    throw RuntimeError(kInvalidPicture, QStringLiteral("Invalid picture"));
  }
  const int hot_x = qFromLittleEndian<quint16>(data + 10);
  const int hot_y = qFromLittleEndian<quint16>(data + 12);
  const QImage image = QImage::fromData(bytes, "CUR");
  // A header can pass while the picture data still fails to decode; both cases raise the same
  // failure.
  if (image.isNull()) throw RuntimeError(kInvalidPicture, QStringLiteral("Invalid picture"));
  form.SetCustomPointer(QCursor(QPixmap::fromImage(image), hot_x, hot_y));
}

void HoverRule(Form1& form, int value) {
  if (form.MousePointer() == kHourglass) return;
  form.SetMousePointer(value);
}

}  // namespace halcyra
