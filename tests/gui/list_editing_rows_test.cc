/*
 * Tests how ListView1's rows are removed, cleared, reordered by dragging, and scrolled during a
 * drag. Rows are addressed by 1-based positions. Fill shows the window with rows r1..rN so that
 * mouse events hit real item rectangles. The drag state lives in the form's ListButtonDown,
 * DragItem and HoverItem: a press sets it, each move onto another row with a different text
 * exchanges the two, and the release ends it. Some tests call ListView1_MouseMove,
 * ListView1_KeyDown or ListView1_DblClick directly to set up states a real mouse cannot reach,
 * such as a move with a chosen screen position. The hourglass blocks removal and clearing but not
 * moving.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "filelist/file_list.h"
#include "filelist/list_editing.h"
#include "support/form_fixture.h"

namespace halcyra::test {
namespace {

// Newline-joined rows, for readable failure output.
std::string L(const QStringList& rows) { return rows.join('\n').toStdString(); }

// The resident set size of this process in MiB.
double ResidentMiB() {
  // Field two of statm is the resident page count. Multiplied by the page size and divided by
  // 1048576 it gives MiB, so 25600 pages of 4096 bytes give 100 MiB.
  QFile statm(QStringLiteral("/proc/self/statm"));
  // Returns -1 when /proc cannot be read. The growth check in the memory test then sees 0 and
  // fails rather than passes.
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.value(1).toDouble() * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

class ListEditingTest : public FormFixture {
 protected:
  // A shown window holding rows "r1".."rN".
  ListView& Fill(int rows) {
    Load();
    form->show();
    // Waiting for exposure gives items real rectangles, which Centre and the mouse events rely on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (int i = 1; i <= rows; ++i) AppendRow(*form->ListView1, QStringLiteral("r%1").arg(i));
    return *form->ListView1;
  }
  std::string Rows() const {
    QStringList rows;
    for (int i = 1; i <= RowCount(*form->ListView1); ++i) rows << RowText(*form->ListView1, i);
    return rows.join('\n').toStdString();
  }
  // Converts a 1-based position to Qt's 0-based index.
  QTreeWidgetItem* Row(int position) const { return form->ListView1->topLevelItem(position - 1); }
  QPoint Centre(int position) const {
    return form->ListView1->visualItemRect(Row(position)).center();
  }
  // Mouse events go to the viewport, where the items are drawn, not to the tree widget itself.
  QWidget* Surface() const { return form->ListView1->viewport(); }
  void Select(int position) { form->ListView1->setCurrentItem(Row(position)); }
};

TEST_F(ListEditingTest, DoubleClickRemovesTheSelectedRowAndRenumbers) {
  Fill(3);
  // Double-clicking the centre of row 2 removes r2, and r3 moves up to position 2.
  QTest::mouseDClick(Surface(), Qt::LeftButton, {}, Centre(2));
  EXPECT_EQ(Rows(), L({"r1", "r3"}));
  EXPECT_EQ(RowText(*form->ListView1, 2), QStringLiteral("r3"));
  EXPECT_TRUE(prompts.records.empty());
}

// Clearing a long list gives its memory back to the system, not only to the heap for later.
TEST_F(ListEditingTest, ClearListGivesTheMemoryOfManyRowsBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator holds freed memory back on purpose";
#endif
  Fill(0);
  const double before = ResidentMiB();
  QStringList paths;
  for (int i = 0; i < 100000; ++i) {
    // 100000 paths spread over 100 batch folders with zero-padded six-digit page numbers. For
    // example, i = 1234 gives /scans/batch-1/page-001234.tif.
    paths << QStringLiteral("/scans/batch-%1/page-%2.tif").arg(i / 1000).arg(i, 6, 10, QChar('0'));
  }
  AppendRows(*form->ListView1, paths);
  // Drops the test's own copy so that only the rows hold the texts.
  paths.clear();
  // Lets pending work run before measuring, so its memory counts as filled.
  QCoreApplication::processEvents();
  const double filled = ResidentMiB();
  // Without real growth the quarter check below would prove nothing.
  ASSERT_GT(filled - before, 10.0);  // the rows really took memory
  QTest::mouseClick(form->PushButton4, Qt::LeftButton);
  ASSERT_EQ(RowCount(*form->ListView1), 0);
  // Less than a quarter of the growth may remain after clearing. For example, 40 MiB of growth
  // allows under 10 MiB left.
  EXPECT_LT(ResidentMiB() - before, (filled - before) / 4)
      << "before " << before << " MiB, filled " << filled << " MiB";
}

TEST_F(ListEditingTest, DoubleClickOnAnEmptyListChangesNothing) {
  Fill(0);
  // Any point in the empty viewport; with no rows there is nothing to hit.
  QTest::mouseDClick(Surface(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(RowCount(*form->ListView1), 0);
  EXPECT_TRUE(prompts.records.empty());
}

struct KeyCase {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  bool removes;
};

class ListEditingKeyTest : public ListEditingTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ListEditingKeyTest, OnlyDeleteRemovesWhateverTheModifiers) {
  Fill(3);
  Select(2);
  QTest::keyClick(form->ListView1, GetParam().key, GetParam().modifiers);
  // Delete removes the selected row with any modifier, while Backspace removes nothing.
  EXPECT_EQ(Rows(), GetParam().removes ? L({"r1", "r3"}) : L({"r1", "r2", "r3"}));
}

INSTANTIATE_TEST_SUITE_P(Keys, ListEditingKeyTest,
                         ::testing::Values(KeyCase{Qt::Key_Delete, Qt::NoModifier, true},
                                           KeyCase{Qt::Key_Delete, Qt::ShiftModifier, true},
                                           KeyCase{Qt::Key_Delete, Qt::ControlModifier, true},
                                           KeyCase{Qt::Key_Delete, Qt::AltModifier, true},
                                           KeyCase{Qt::Key_Backspace, Qt::NoModifier, false}));

TEST_F(ListEditingTest, NoSelectionRemovesNothing) {
  ListView& list = Fill(2);
  // With no selection, the key and double-click handlers are called directly and must leave both
  // rows.
  list.clearSelection();
  ListView1_KeyDown(*form, Qt::Key_Delete, Qt::NoModifier);
  ListView1_DblClick(*form);
  EXPECT_EQ(Rows(), L({"r1", "r2"}));
}

TEST_F(ListEditingTest, RemovalAndClearingAreRefusedWhileTheHourglassShows) {
  Fill(3);
  Select(2);
  // Set by hand, the same way a running job would set it.
  form->SetMousePointer(kHourglass);
  QTest::keyClick(form->ListView1, Qt::Key_Delete);
  QTest::mouseDClick(Surface(), Qt::LeftButton, {}, Centre(2));
  QTest::mouseClick(form->PushButton4, Qt::LeftButton);
  EXPECT_EQ(Rows(), L({"r1", "r2", "r3"}));
  EXPECT_TRUE(prompts.records.empty());
  // Once the default pointer is back, Clear List works again and asks nothing.
  form->SetMousePointer(kDefaultPointer);
  QTest::mouseClick(form->PushButton4, Qt::LeftButton);
  EXPECT_EQ(RowCount(*form->ListView1), 0);
  EXPECT_TRUE(prompts.records.empty());
}

TEST_F(ListEditingTest, SlowDragWalksTheRowDown) {
  Fill(6);
  QTest::mousePress(Surface(), Qt::LeftButton, {}, Centre(2));
  // A press marks the button as held and records the pressed row as DragItem.
  EXPECT_TRUE(form->ListButtonDown);
  EXPECT_EQ(form->DragItem, Row(2));
  // Each step onto the next row exchanges the dragged text with it, so r2 moves down one place per
  // move and ends at position 5.
  for (int row = 3; row <= 5; ++row) QTest::mouseMove(Surface(), Centre(row));
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Centre(5));
  EXPECT_EQ(Rows(), L({"r1", "r3", "r4", "r5", "r2", "r6"}));
  EXPECT_FALSE(form->ListButtonDown);
  // After the release, DragItem is the row now at position 5, HoverItem is cleared, and that row
  // becomes current.
  EXPECT_EQ(form->DragItem, Row(5));
  EXPECT_EQ(form->HoverItem, nullptr);
  EXPECT_EQ(form->ListView1->currentItem(), Row(5));
}

TEST_F(ListEditingTest, OneJumpSwapsTheTwoRowsOnly) {
  Fill(6);
  QTest::mousePress(Surface(), Qt::LeftButton, {}, Centre(2));
  // Moving straight from row 2 to row 5 exchanges only those two rows; rows 3 and 4 keep their
  // places.
  QTest::mouseMove(Surface(), Centre(5));
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Centre(5));
  EXPECT_EQ(Rows(), L({"r1", "r5", "r3", "r4", "r2", "r6"}));
}

// A long path keeps its file name in sight (cut in the middle), and hovering a row shows its
// whole path, also after rows were moved.
TEST_F(ListEditingTest, LongPathsAreCutInTheMiddleAndShownWholeOnHover) {
  ListView& list = Fill(0);
  // 300 'd' characters make the path far wider than the column, so the view has to cut it.
  const QString long_path = QStringLiteral("/srv/archive/") + QString(300, QLatin1Char('d')) +
                            QStringLiteral("/scan-0042.tif");
  // The second list gives each row its sub-folder: none for the first row, scans/ for the long
  // path.
  AppendRows(list, {QStringLiteral("/short.tif"), long_path},
             {QString(), QStringLiteral("scans/")});
  EXPECT_EQ(list.textElideMode(), Qt::ElideMiddle);
  const auto hover_text = [&](int position) {
    // A ToolTip help event at the row's centre makes the view show its tooltip. The lambda returns
    // the visible text, or empty when none shows.
    QHelpEvent help(QEvent::ToolTip, Centre(position), Surface()->mapToGlobal(Centre(position)));
    QCoreApplication::sendEvent(Surface(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(hover_text(2), long_path);
  // Dragging row 2 onto row 1 exchanges them, so the tooltip and the sub-folder must follow the
  // text rather than the position.
  QTest::mousePress(Surface(), Qt::LeftButton, {}, Centre(2));
  QTest::mouseMove(Surface(), Centre(1));
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Centre(1));
  ASSERT_EQ(RowText(list, 1), long_path);
  // The sub-folder a row was found in moves with it.
  EXPECT_EQ(RowSubFolder(list, 1), QStringLiteral("scans/"));
  EXPECT_EQ(RowSubFolder(list, 2), QString());
  EXPECT_EQ(hover_text(1), long_path);
  EXPECT_EQ(hover_text(2), QStringLiteral("/short.tif"));
}

TEST_F(ListEditingTest, IdenticalTextsAreNeverSwapped) {
  ListView& list = Fill(0);
  // Rows 1 and 3 share their text.
  for (const char* text : {"same", "other", "same"}) AppendRow(list, QString::fromUtf8(text));
  QTest::mousePress(Surface(), Qt::LeftButton, {}, Centre(1));
  // Moving onto a row with the same text exchanges nothing, and DragItem stays on row 1.
  QTest::mouseMove(Surface(), Centre(3));
  EXPECT_EQ(Rows(), L({"same", "other", "same"}));
  EXPECT_EQ(form->DragItem, Row(1));
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Centre(3));
}

TEST_F(ListEditingTest, AfterAMoveAPressOnEmptySpaceMovesTheLastMovedText) {
  Fill(4);
  QTest::mousePress(Surface(), Qt::LeftButton, {}, Centre(1));
  QTest::mouseMove(Surface(), Centre(2));
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Centre(2));
  ASSERT_EQ(Rows(), L({"r2", "r1", "r3", "r4"}));
  // Two pixels above the viewport's bottom edge, below the four rows, where no item lies.
  const QPoint empty(Centre(4).x(), Surface()->height() - 2);
  ASSERT_EQ(form->ListView1->itemAt(empty), nullptr);
  // The press on empty space keeps DragItem from the previous drag, which is the row at position 2
  // now holding r1. The move to row 3 therefore carries r1 down.
  QTest::mousePress(Surface(), Qt::LeftButton, {}, empty);
  QTest::mouseMove(Surface(), Centre(3));
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Centre(3));
  EXPECT_EQ(Rows(), L({"r2", "r3", "r1", "r4"}));
}

TEST_F(ListEditingTest, MovingWithoutAPressedButtonOnlyResetsThePointer) {
  Fill(3);
  // A custom pointer and a DragItem are set, but ListButtonDown stays false.
  form->SetMousePointer(kCustomPointer);
  form->DragItem = Row(1);
  // Without a held button, the move only restores the default pointer and exchanges no rows.
  ListView1_MouseMove(*form, Centre(3), QPoint(0, 0));
  EXPECT_EQ(form->MousePointer(), kDefaultPointer);
  EXPECT_EQ(Rows(), L({"r1", "r2", "r3"}));
  form->SetMousePointer(kHourglass);
  // The hourglass, however, is left as it is.
  ListView1_MouseMove(*form, Centre(3), QPoint(0, 0));
  EXPECT_EQ(form->MousePointer(), kHourglass);
}

TEST_F(ListEditingTest, MovingIsAllowedWhileBusy) {
  Fill(3);
  form->SetMousePointer(kHourglass);
  QTest::mousePress(Surface(), Qt::LeftButton, {}, Centre(1));
  QTest::mouseMove(Surface(), Centre(3));
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Centre(3));
  // With the hourglass showing, dragging r1 onto r3 still exchanges them.
  EXPECT_EQ(Rows(), L({"r3", "r2", "r1"}));
}

TEST_F(ListEditingTest, RemovingTheDraggedRowForgetsIt) {
  Fill(3);
  QTest::mousePress(Surface(), Qt::LeftButton, {}, Centre(2));
  // A press and release on the same row leaves DragItem on that row.
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Centre(2));
  ASSERT_EQ(form->DragItem, Row(2));
  QTest::keyClick(form->ListView1, Qt::Key_Delete);
  // Deleting the row also clears DragItem, so the next move has no removed row to point at.
  EXPECT_EQ(form->DragItem, nullptr);
  form->ListButtonDown = true;
  // With the button forced down, a move over row 1 must exchange nothing, because no dragged row
  // remains.
  ListView1_MouseMove(*form, Centre(1), QPoint(0, 330));
  EXPECT_EQ(Rows(), L({"r1", "r3"}));
}

// The drag pointer comes from "drag.ico" beside the program.
TEST_F(ListEditingTest, DragPointerShowsFromPressToRelease) {
  // The icon is copied from the source tree named by HALCYRA_SOURCE_DIR into the fixture's
  // app_dir, where the program looks for it.
  const QString source = qEnvironmentVariable("HALCYRA_SOURCE_DIR") + "/resources/drag.ico";
  ASSERT_TRUE(QFile::copy(source, app_dir + "/drag.ico")) << source.toStdString();
  Fill(2);
  QTest::mousePress(Surface(), Qt::LeftButton, {}, Centre(1));
  // A cursor made from the icon reports BitmapCursor, and the release brings back the arrow.
  EXPECT_EQ(Surface()->cursor().shape(), Qt::BitmapCursor);
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Centre(1));
  EXPECT_EQ(Surface()->cursor().shape(), Qt::ArrowCursor);
}

// The release gives the list its own arrow, not the window's pointer: during a run the window
// shows the hourglass, and the rows may still be moved.
TEST_F(ListEditingTest, ReleaseShowsTheArrowOnTheListWhileTheWindowIsBusy) {
  const QString source = qEnvironmentVariable("HALCYRA_SOURCE_DIR") + "/resources/drag.ico";
  ASSERT_TRUE(QFile::copy(source, app_dir + "/drag.ico")) << source.toStdString();
  Fill(2);
  form->SetMousePointer(kHourglass);
  QTest::mousePress(Surface(), Qt::LeftButton, {}, Centre(1));
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Centre(1));
  // The viewport shows the arrow while the window keeps the wait cursor that the hourglass pointer
  // maps to.
  EXPECT_EQ(Surface()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(form->cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(form->MousePointer(), kHourglass);
}

TEST_F(ListEditingTest, MissingOrBrokenDragIconKeepsTheArrow) {
  Fill(2);
  // With no drag.ico in app_dir, the press leaves the arrow in place.
  QTest::mousePress(Surface(), Qt::LeftButton, {}, Centre(1));
  EXPECT_EQ(Surface()->cursor().shape(), Qt::ArrowCursor);
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Centre(1));
  QFile broken(app_dir + "/drag.ico");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // Bytes that do not form a usable icon. Subtracting one from sizeof leaves out the literal's
  // terminating NUL.
  static const char kHeaderOnly[] = "\0\0\1\0\1\0not an icon at all";
  broken.write(kHeaderOnly, sizeof(kHeaderOnly) - 1);
  broken.close();
  QTest::mousePress(Surface(), Qt::LeftButton, {}, Centre(1));
  EXPECT_EQ(Surface()->cursor().shape(), Qt::ArrowCursor);
  QTest::mouseMove(Surface(), Centre(2));
  QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Centre(2));
  // The drag still exchanges the rows with the broken icon, and no error box appears.
  EXPECT_EQ(Rows(), L({"r2", "r1"}));
  EXPECT_TRUE(prompts.records.empty());
}

// Scrolling after an exchange depends on the pointer's height on the screen alone.
struct ScrollCase {
  int screen_y;
  int hovered;       // row the pointer is over
  int expect_shown;  // row that must be in view afterwards, 0 when nothing may scroll
};

class ListEditingScrollTest : public ListEditingTest,
                              public ::testing::WithParamInterface<ScrollCase> {
 protected:
  bool FullyShown(int position) const {
    // A row counts as fully shown only when its whole rectangle lies inside the viewport.
    return Surface()->rect().contains(form->ListView1->visualItemRect(Row(position)));
  }
};

TEST_P(ListEditingScrollTest, ScrollRule) {
  const ScrollCase& c = GetParam();
  ListView& list = Fill(40);
  const int last = RowCount(list);
  // The hovered row at the edge of the view, so that its neighbour there is hidden.
  const bool at_top = c.screen_y < 335;
  list.scrollToItem(Row(c.hovered), at_top ? QAbstractItemView::PositionAtTop
                                           : QAbstractItemView::PositionAtBottom);
  const int neighbour = at_top ? c.hovered - 1 : c.hovered + 1;
  // The neighbour beyond the edge must be hidden before the move. Row 1 at the top and row 40 at
  // the bottom have no such neighbour.
  if (neighbour >= 1 && neighbour <= last) {
    ASSERT_FALSE(FullyShown(neighbour));
  }
  const int scrolled_before = list.verticalScrollBar()->value();
  form->ListButtonDown = true;
  // The dragged row is 20, or 21 when 20 is hovered, so every move exchanges two different rows.
  form->DragItem = Row(c.hovered == 20 ? 21 : 20);
  // The last argument is the pointer's position on the screen, and only its y varies between
  // cases.
  ListView1_MouseMove(*form, Centre(c.hovered), QPoint(400, c.screen_y));
  ASSERT_EQ(form->DragItem, Row(c.hovered)) << "the move exchanged two rows";
  if (c.expect_shown != 0) {
    EXPECT_TRUE(FullyShown(c.expect_shown));
  } else {
    EXPECT_EQ(list.verticalScrollBar()->value(), scrolled_before);
  }
}

// The cases mark the bounds. At y 304 the row above (6) scrolls into view; from 305 to 364 nothing
// scrolls; from 365 the row below comes into view. At row 1 or row 40 there is no neighbour to
// scroll to, and y 0 and y 2000 show the rule holds far past both bounds.
INSTANTIATE_TEST_SUITE_P(Heights, ListEditingScrollTest,
                         ::testing::Values(ScrollCase{304, 7, 6}, ScrollCase{304, 1, 0},
                                           ScrollCase{305, 7, 0}, ScrollCase{330, 7, 0},
                                           ScrollCase{364, 20, 0}, ScrollCase{364, 30, 0},
                                           ScrollCase{365, 30, 31}, ScrollCase{365, 40, 0},
                                           ScrollCase{0, 12, 11}, ScrollCase{2000, 12, 13}));

TEST_F(ListEditingTest, ScrollingHappensOnlyInAMoveThatExchanges) {
  ListView& list = Fill(40);
  list.scrollToItem(Row(7), QAbstractItemView::PositionAtTop);
  const int before = list.verticalScrollBar()->value();
  form->ListButtonDown = true;
  form->DragItem = Row(7);  // hovering the dragged row itself exchanges nothing
  // Screen y 100 would scroll if an exchange happened, yet the scroll bar must not move.
  ListView1_MouseMove(*form, Centre(7), QPoint(0, 100));
  EXPECT_EQ(list.verticalScrollBar()->value(), before);
}

}  // namespace
}  // namespace halcyra::test
