// How the window behaves as a desktop program: readable at any scale, named for screen readers,
// usable from the keyboard.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetrics>
#include <QTest>

#include "support/form_fixture.h"

namespace halcyra::test {
namespace {

using DesktopTest = FormFixture;

// The sixteen controls that the accessible-name test walks: push buttons 1 to 7, the list, the
// three frames, the slider, both options, the text box and the bar.
std::vector<QWidget*> AllControls(Form1& f) {
  return {f.PushButton1, f.PushButton2, f.PushButton3, f.PushButton4, f.PushButton5, f.PushButton6,
          f.PushButton7, f.ListView1,   f.Frame1,      f.Frame2,      f.Frame3,      f.Slider1,
          f.Option1,     f.Option2,     f.Text1,       f.ProgressBar1};
}

// Measures each caption with its control's own font after show(), so the check runs against
// laid-out sizes and fails once a font outgrows its control.
TEST_F(DesktopTest, CaptionsFitTheirControls) {
  Form1& f = Load();
  f.show();
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           f.PushButton1, f.PushButton2, f.PushButton3, f.PushButton4, f.PushButton5, f.PushButton6,
           f.PushButton7, f.Option1, f.Option2}) {
    SCOPED_TRACE(button->text().toStdString());
    const int text_width = QFontMetrics(button->font()).horizontalAdvance(button->text());
    // Option buttons draw their indicator before the text.
    const int room = qobject_cast<QRadioButton*>(button) ? button->width() - 20 : button->width();
    EXPECT_LE(text_width, room);
    EXPECT_LE(QFontMetrics(button->font()).height(), button->height());
  }
  for (QGroupBox* frame : {f.Frame2, f.Frame3}) {
    EXPECT_LE(QFontMetrics(frame->font()).horizontalAdvance(frame->title()), frame->width());
  }
}

TEST_F(DesktopTest, KeepsItsProportionsWhenScaled) {
  Form1& f = Load();
  f.show();
  // grab() renders in device pixels. At a ratio of 1.5 the picture is 804 by 815, because
  // qRound(814.5) gives 815.
  const qreal ratio = f.devicePixelRatioF();
  // Sizes stay in device-independent pixels; the picture grows with the scale.
  EXPECT_EQ(f.size(), QSize(536, 543));
  const QPixmap picture = f.grab();
  EXPECT_EQ(picture.size(), QSize(qRound(536 * ratio), qRound(543 * ratio)));
  const QString scale = QString::fromLocal8Bit(qgetenv("QT_SCALE_FACTOR"));
  // Without QT_SCALE_FACTOR, the ratio is left unchecked and only the size relations above are
  // tested.
  if (!scale.isEmpty()) {
    EXPECT_DOUBLE_EQ(ratio, scale.toDouble());
  }
}

TEST_F(DesktopTest, EveryControlHasAnAccessibleName) {
  Form1& f = Load();
  f.show();
  for (QWidget* control : AllControls(f)) {
    // The assertion stops the test before a null interface is used.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
        << control->metaObject()->className();
  }
}

TEST_F(DesktopTest, EnterAndSpacePressButtons) {
  Form1& f = Load();
  f.show();
  f.activateWindow();
  // Return, Enter and Space go to PushButton7 itself, and each one should press it once.
  f.PushButton7->setFocus();
  QTest::keyClick(f.PushButton7, Qt::Key_Return);
  QTest::keyClick(f.PushButton7, Qt::Key_Enter);
  QTest::keyClick(f.PushButton7, Qt::Key_Space);
  // animateClick() lands after a short delay.
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(prompts.records.size()), 3, 2000);
  for (const PromptRecord& record : prompts.records) {
    // Each prompt carries the same opening text, so all three keys reached the same button.
    EXPECT_TRUE(record.text.startsWith(QStringLiteral("Make sure TIFF files")));
  }
}

}  // namespace
}  // namespace halcyra::test
