/*
 * Checks Form1's built window against its design: positions in twips divided by 15 into pixels,
 * parent widgets, captions, fonts, white backgrounds, the header's drawing, tab order, centring
 * and icon sizes. Several tests grab widgets as images and compare pixel colours, so they need the
 * window laid out and, where it is shown, exposed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QScreen>

#include "support/form_fixture.h"

namespace halcyra::test {
namespace {

using LayoutTest = FormFixture;

// One expected control: its parent widget, its caption (checked only when not empty), and left,
// top, width and height in twips.
struct Placement {
  QWidget* control;
  QWidget* container;
  QString caption;
  int left, top, width, height;
};

TEST_F(LayoutTest, EveryControlSitsWhereItsTwipsSay) {
  Form1& f = Load();
  // 8040 by 8145 twips become 536 by 543 pixels under integer division.
  EXPECT_EQ(f.size(), QSize(8040 / 15, 8145 / 15));
  // Equal minimum and maximum sizes make the window fixed-size.
  EXPECT_EQ(f.minimumSize(), f.maximumSize());
  // Positions are relative to each container. For example, Text1 at 240,300 lies inside Frame1,
  // which itself lies inside Frame3.
  const Placement placements[] = {
      {f.PushButton7, &f, "Help", 120, 120, 7800, 405},
      {f.ListView1, &f, "", 120, 630, 7800, 2535},
      {f.PushButton1, &f, "Add TIFF File(s)", 120, 3250, 3840, 405},
      {f.PushButton3, &f, "Add All TIFF File(s) In Folder", 4080, 3250, 3840, 405},
      {f.PushButton4, &f, "Clear List", 120, 3760, 3840, 405},
      {f.PushButton5, &f, "Load Sample/Example Files", 4080, 3760, 3840, 405},
      {f.Frame2, &f, "", 120, 4230, 7800, 885},
      {f.Slider1, f.Frame2, "", 120, 240, 7560, 540},
      {f.Frame3, &f, "Save Option", 120, 5170, 7800, 1815},
      {f.Option1, f.Frame3, "Save results to this folder:", 240, 300, 2655, 285},
      {f.Frame1, f.Frame3, "", 480, 510, 6840, 810},
      {f.Text1, f.Frame1, "", 240, 300, 5670, 345},
      {f.PushButton6, f.Frame1, "...", 6000, 300, 600, 345},
      {f.Option2, f.Frame3, "Save results in folder of original file", 240, 1410, 4935, 285},
      {f.PushButton2, &f, "Start Converting", 120, 7110, 7800, 405},
      {f.ProgressBar1, &f, "", 120, 7630, 7800, 405},
  };
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.control->metaObject()->className());
    EXPECT_EQ(p.control->parentWidget(), p.container);
    // Each twip value is divided on its own with truncation, for example 405/15 = 27 and 2535/15 =
    // 169.
    EXPECT_EQ(p.control->geometry(), QRect(p.left / 15, p.top / 15, p.width / 15, p.height / 15));
    // Only buttons with a caption have their text checked. Frames, the list and the slider are
    // covered by the checks that follow.
    if (auto* button = qobject_cast<QAbstractButton*>(p.control); button && !p.caption.isEmpty()) {
      EXPECT_EQ(button->text(), p.caption);
    }
  }
  EXPECT_EQ(f.Frame3->title(), QStringLiteral("Save Option"));
  EXPECT_EQ(f.Frame1->title(), QString());
  // Text() is the progress bar's own caption accessor.
  EXPECT_EQ(f.ProgressBar1->Text(), QStringLiteral("Progress Bar"));
  EXPECT_EQ(f.ListView1->toolTip(),
            QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line "
                           "to right and out of window to reveal full names."));
  EXPECT_EQ(f.Slider1->minimum(), 1);
  EXPECT_EQ(f.Slider1->maximum(), 100);
  // The slider runs from 1 to 100 and moves 5 per page step.
  EXPECT_EQ(f.Slider1->pageStep(), 5);
}

TEST_F(LayoutTest, FontsColoursAndWindowButtons) {
  Form1& f = Load();
  EXPECT_EQ(f.font().family(), QStringLiteral("Arial"));
  EXPECT_DOUBLE_EQ(f.font().pointSizeF(), 9.0);
  EXPECT_TRUE(f.font().bold());
  // Controls take the form's bold Arial 9 unless set otherwise, and PushButton2 is the one
  // enlarged control checked.
  EXPECT_DOUBLE_EQ(f.PushButton2->font().pointSizeF(), 11.25);
  EXPECT_TRUE(f.PushButton2->font().bold());
  EXPECT_DOUBLE_EQ(f.Text1->font().pointSizeF(), 9.0);
  // fontconfig serves Liberation Sans, which has Arial's metrics, for "Arial".
  EXPECT_TRUE(QFontInfo(f.font()).family().contains(QStringLiteral("Liberation Sans")) ||
              QFontInfo(f.font()).family() == QStringLiteral("Arial"))
      << QFontInfo(f.font()).family().toStdString();
  // The casts give the initializer list a single element type, QWidget*.
  for (QWidget* w : {static_cast<QWidget*>(&f), static_cast<QWidget*>(f.Frame1),
                     static_cast<QWidget*>(f.Frame2), static_cast<QWidget*>(f.Frame3),
                     static_cast<QWidget*>(f.Option1), static_cast<QWidget*>(f.Option2)}) {
    // Each widget's background is read through its own background role.
    EXPECT_EQ(w->palette().color(w->backgroundRole()), QColor(Qt::white));
  }
  // What is drawn: the right end of each option button's row is plain white.
  for (QWidget* option : {static_cast<QWidget*>(f.Option1), static_cast<QWidget*>(f.Option2)}) {
    const QImage picture = option->grab().toImage();
    // Samples a pixel two in from the right edge and half-way down, past the option's text.
    EXPECT_EQ(picture.pixelColor(picture.width() - 2, picture.height() / 2), QColor(Qt::white));
  }
  // A minimize button but no maximize button, which fits the fixed size.
  EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(LayoutTest, ListHeaderSpansTheListPastItsColumn) {
  Form1& f = Load();
  // Shown so that the header has real viewport sizes.
  f.show();
  QHeaderView* header = f.ListView1->header();
  // The column keeps its own width, narrower than the list; the header band is the list's width.
  const int column_end = header->sectionViewportPosition(0) + header->sectionSize(0);
  const int band_end = header->viewport()->width();
  // Both viewports, mapped into the list's coordinates, end at the same x, so the header band
  // spans the list's full width.
  EXPECT_EQ(
      header->viewport()->mapTo(f.ListView1, QPoint(band_end, 0)).x(),
      f.ListView1->viewport()->mapTo(f.ListView1, QPoint(f.ListView1->viewport()->width(), 0)).x());
  // At least 20 pixels of band must lie past the column, leaving room for the samples 8 pixels
  // either side of its end.
  ASSERT_GT(band_end - column_end, 20);
  EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);
  // What is drawn: past the column, up to the list's right edge, the band looks as the column's
  // header does at every height (away from the caption and the dividers), not as the list.
  const QImage picture = header->viewport()->grab().toImage();
  // Grabbed images may have a device pixel ratio above 1, so logical coordinates are scaled before
  // pixels are read.
  const qreal ratio = picture.devicePixelRatio();
  auto colour_at = [&](int x, int y) {
    return picture.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio))
        .name(QColor::HexArgb)
        .toStdString();
  };
  // Two pixel rows at the top and bottom are skipped to stay off the border lines.
  for (int y = 2; y + 2 < header->viewport()->height(); ++y) {
    // The colour 8 pixels inside the column is the reference. The points 8 past the column's end
    // and 8 before the band's end must match it.
    const std::string in_column = colour_at(column_end - 8, y);
    EXPECT_EQ(colour_at(column_end + 8, y), in_column) << "y " << y;
    EXPECT_EQ(colour_at(band_end - 8, y), in_column) << "y " << y;
  }
}

TEST_F(LayoutTest, TabOrderFollowsTheLayout) {
  Form1& f = Load();
  f.show();
  // Starting at ListView1, each entry must lead to the next with a single Tab.
  QWidget* expected[] = {f.ListView1,   f.PushButton1, f.PushButton3, f.PushButton2,
                         f.PushButton7, f.PushButton4, f.PushButton5, f.Slider1,
                         f.Option1,     f.Option2,     f.PushButton6, f.Text1};
  // The next control that Tab reaches: the next one in the chain that takes focus by Tab.
  auto next_tab_stop = [](QWidget* w) {
    // Skips widgets in the chain that cannot be reached by Tab, such as those focused only by
    // click or not at all.
    do {
      w = w->nextInFocusChain();
    } while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
  };
  // Checks consecutive pairs, so 12 entries give 11 checks.
  for (size_t i = 0; i + 1 < std::size(expected); ++i) {
    EXPECT_EQ(next_tab_stop(expected[i]), expected[i + 1]) << i;
  }
}

TEST_F(LayoutTest, CentredOnFirstShow) {
  Form1& f = Load();
  f.show();
  const QRect screen = f.screen()->availableGeometry();
  // Compares the frame geometry, decorations included, with one pixel of tolerance for integer
  // halving of odd sizes.
  EXPECT_LE(std::abs(f.frameGeometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(f.frameGeometry().center().y() - screen.center().y()), 1);
}

TEST_F(LayoutTest, IconHasItsFourSizes) {
  Form1& f = Load();
  const QList<QSize> sizes = f.windowIcon().availableSizes();
  // Each square size must be present; other sizes may exist too.
  for (int side : {32, 48, 128, 256}) EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
}

}  // namespace
}  // namespace halcyra::test
