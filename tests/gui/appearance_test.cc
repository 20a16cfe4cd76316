#include "app/appearance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTest>

#include "app/error_report.h"
#include "support/form_fixture.h"

namespace halcyra::test {
namespace {

// Notes when a mouse move to `target` (global coordinates) is delivered anywhere.
class MoveWatch : public QObject {
 public:
  explicit MoveWatch(QPoint target) : target_(target) { qApp->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseMove &&
        static_cast<QMouseEvent*>(event)->globalPosition().toPoint() == target_) {
      arrived = true;
    }
    return QObject::eventFilter(watched, event);
  }
  bool arrived = false;

 private:
  QPoint target_;
};

class AppearanceTest : public FormFixture {
 protected:
  void Put(const QString& relative, const QByteArray& bytes) {
    const QString path = app_dir + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // Moves the pointer to `position` in `widget` and returns once the move has reached the
  // window: on a real X server the pointer moves asynchronously.
  void MoveTo(QWidget* widget, QPoint position) {
    MoveWatch watch(widget->mapToGlobal(position));
    QTest::mouseMove(widget, position);
    EXPECT_TRUE(QTest::qWaitFor([&watch] { return watch.arrived; }, 60000))
        << "the move never reached " << widget->metaObject()->className();
  }
  void MoveOver(QWidget* widget) { MoveTo(widget, widget->rect().center()); }
  static QByteArray OurCursor() {
    QFile file(QString::fromLocal8Bit(qgetenv("HALCYRA_SOURCE_DIR")) + "/resources/HAND-M.CUR");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
};

TEST_F(AppearanceTest, WithoutSkinTheWindowStaysWhite) {
  Form1& f = Load();
  EXPECT_EQ(f.palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_TRUE(f.styleSheet().isEmpty());
}

TEST_F(AppearanceTest, SkinGivesButtonFaceAndAppliesTheSheet) {
  Put("x/o.cjs", "QPushButton { color: rgb(10, 20, 30); }");
  Form1& f = Load();
  const QColor face = QApplication::palette().color(QPalette::Button);
  for (QWidget* w : {static_cast<QWidget*>(&f), static_cast<QWidget*>(f.Frame1),
                     static_cast<QWidget*>(f.Frame2), static_cast<QWidget*>(f.Frame3),
                     static_cast<QWidget*>(f.Option1), static_cast<QWidget*>(f.Option2)}) {
    EXPECT_EQ(w->palette().color(w->backgroundRole()), face);
  }
  EXPECT_EQ(f.Text1->palette().color(QPalette::Base),
            QApplication::palette().color(QPalette::Base));
  EXPECT_TRUE(f.styleSheet().contains(QStringLiteral("rgb(10, 20, 30)")));
  EXPECT_TRUE(prompts.records.empty());
}

TEST_F(AppearanceTest, HiddenSkinOrFolderIsNoSkin) {
  Put("x/o.cjs/inner", "folder, not a file");
  Form1& f = Load();
  EXPECT_EQ(f.palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_TRUE(prompts.records.empty());
}

TEST_F(AppearanceTest, HoverRuleWithHandPointer) {
  Put("HAND-M.CUR", OurCursor());
  Form1& f = Load();
  f.show();
  ASSERT_TRUE(f.HasCustomPointer());
  MoveOver(f.PushButton1);
  EXPECT_EQ(f.MousePointer(), kCustomPointer);
  EXPECT_EQ(f.cursor().shape(), Qt::BitmapCursor);
  // Onto the slider or the bar: no handler, the hand stays.
  MoveOver(f.Slider1);
  EXPECT_EQ(f.MousePointer(), kCustomPointer);
  MoveOver(f.ProgressBar1);
  EXPECT_EQ(f.MousePointer(), kCustomPointer);
  MoveOver(f.Frame3);
  EXPECT_EQ(f.MousePointer(), kDefaultPointer);
  MoveOver(f.PushButton6);
  MoveOver(f.Text1);
  EXPECT_EQ(f.MousePointer(), kDefaultPointer);
  // The hourglass of a long action is never replaced.
  f.SetMousePointer(kHourglass);
  MoveOver(f.PushButton2);
  MoveOver(f.Option1);
  EXPECT_EQ(f.MousePointer(), kHourglass);
  EXPECT_EQ(f.cursor().shape(), Qt::WaitCursor);
}

// Leaving a button through the window's margin, where no control lies, brings the arrow back;
// moving on within a button keeps the hand; the hourglass stays over the bare window too.
TEST_F(AppearanceTest, BareWindowGivesTheArrowButNeverReplacesTheHourglass) {
  Put("HAND-M.CUR", OurCursor());
  Form1& f = Load();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  const QRect button = f.PushButton1->geometry();
  // Left of the button, in the window's margin; and between the two rows of buttons.
  const QPoint margin(button.left() / 2, button.center().y());
  const QPoint gap(button.center().x(), (button.bottom() + f.PushButton4->geometry().top()) / 2);
  for (const QPoint bare : {margin, gap}) {
    ASSERT_EQ(f.childAt(bare), nullptr) << bare.x() << "," << bare.y();
    MoveOver(f.PushButton1);
    MoveTo(f.PushButton1, f.PushButton1->rect().center() + QPoint(5, 1));
    EXPECT_EQ(f.MousePointer(), kCustomPointer);
    EXPECT_EQ(f.cursor().shape(), Qt::BitmapCursor);
    MoveTo(&f, bare);
    EXPECT_EQ(f.MousePointer(), kDefaultPointer);
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
  }
  f.SetMousePointer(kHourglass);
  MoveOver(f.PushButton1);
  MoveTo(&f, margin);
  EXPECT_EQ(f.MousePointer(), kHourglass);
  EXPECT_EQ(f.cursor().shape(), Qt::WaitCursor);
}

TEST_F(AppearanceTest, WithoutHandFileButtonsShowTheArrow) {
  Form1& f = Load();
  f.show();
  EXPECT_FALSE(f.HasCustomPointer());
  MoveOver(f.PushButton1);
  EXPECT_EQ(f.MousePointer(), kCustomPointer);
  EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AppearanceTest, BrokenCursorIsReportedAtLine106) {
  Put("HAND-M.CUR", "this is no cursor");
  Form1& f = Load();
  const auto reports = prompts.ErrorReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text,
            ErrorReportText(QStringLiteral("Invalid picture"), labels::kFormLoad, 106));
  EXPECT_FALSE(f.HasCustomPointer());
  // The start-up went on.
  EXPECT_EQ(f.ListView1->headerItem()->text(0), QStringLiteral("TIFF File(s)"));
}

}  // namespace
}  // namespace halcyra::test
