/*
 * Tests the Add All TIFF File(s) In Folder button (PushButton3). It asks for an extension and then
 * a folder, stores both in settings, shows the hourglass while it walks the folder tree, and
 * appends the matching files as rows. Answers are queued per click (one input and one folder), and
 * AtFirstEvents queues work that runs once the scan lets events through. This lets a test look at
 * the window in the middle of a scan or change the disk under it. Each test writes its files into
 * its own TempDir tree.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <QTest>

#include "filelist/file_list.h"
#include "filelist/folder_scan.h"
#include "filelist/list_editing.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace halcyra::test {
namespace {

// The exact extension prompt, whose \r\r carriage returns are kept in the recorded text.
const QString kPrompt = QStringLiteral(
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
    "files, etc.)");

class FolderScanButtonTest : public FormFixture {
 protected:
  // Queues the answers for both prompts of one click, in the order they are asked: the extension
  // first, then the folder.
  void Answer(const QString& extension, const QString& folder) {
    prompts.inputs.push_back(extension);
    prompts.folders.push_back(folder);
  }
  // Runs `hook` at the scan's first chance to let events through.
  void AtFirstEvents(std::function<void()> hook) {
    // Qt::QueuedConnection delays the call until an event loop delivers it, so the hook runs
    // inside the scan rather than now.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(hook), Qt::QueuedConnection);
  }

  TempDir tree;
};

TEST_F(FolderScanButtonTest, CancellingTheExtensionChangesNothing) {
  Load();
  // No input is queued, so the extension prompt comes back cancelled and no folder prompt follows.
  QTest::mouseClick(form->PushButton3, Qt::LeftButton);
  ASSERT_EQ(prompts.records.size(), 1u);
  EXPECT_EQ(prompts.records[0].kind, PromptRecord::kInput);
  EXPECT_EQ(prompts.records[0].text, kPrompt);
  EXPECT_EQ(prompts.records[0].title, QStringLiteral("Halcyra"));
  EXPECT_EQ(prompts.records[0].default_text, QStringLiteral("tif"));
  // Stored reads back "<missing>" here, which shows the key was never written.
  EXPECT_EQ(Stored("Extension"), QStringLiteral("<missing>"));
}

TEST_F(FolderScanButtonTest, CancellingTheFolderKeepsLastFolderButStoresTheExtension) {
  Store("Extension", "jpg");
  Store("LastFolder", "/somewhere");
  Load();
  // Only the extension is queued, so the folder prompt is the one that is cancelled.
  prompts.inputs.push_back("png");
  PushButton3_Click(*form);
  ASSERT_EQ(prompts.records.size(), 2u);
  // The stored extension becomes the prompt's default, and the stored LastFolder becomes the
  // picker's starting folder.
  EXPECT_EQ(prompts.records[0].default_text, QStringLiteral("jpg"));
  EXPECT_EQ(prompts.records[1].kind, PromptRecord::kFolder);
  EXPECT_EQ(prompts.records[1].title, QStringLiteral("Please select folder:"));
  EXPECT_EQ(prompts.records[1].default_text, QStringLiteral("/somewhere"));
  EXPECT_EQ(Stored("Extension"), QStringLiteral("png"));
  EXPECT_EQ(Stored("LastFolder"), QStringLiteral("/somewhere"));
  // The pointer is back to the default even though no scan ran.
  EXPECT_EQ(form->MousePointer(), kDefaultPointer);
}

TEST_F(FolderScanButtonTest, AddsMatchingFilesOfTheTreeUnderTheHourglass) {
  // Lists the files that must be added, including an upper-case .TIFF in a subfolder and the
  // read-only .ro.tif.
  const QSet<QString> expected = {tree.Write("a.tif"), tree.Write("sub/B.TIFF"),
                                  tree.Write("sub/deeper/c.tif"), tree.Write(".ro.tif")};
  QFile::setPermissions(tree.File(".ro.tif"), QFile::ReadOwner);
  // These must be left out: a name starting with ~, a dotted name inside sub, another extension,
  // and an empty folder that adds nothing.
  tree.Write("sub/~temp.tif");
  tree.Write("sub/.hidden.tif");
  tree.Write("sub/other.jpg");
  tree.Mkdir("empty");
  Load();
  Answer("tif", tree.path());
  // A row that is already present must stay first, with the new rows appended after it.
  AppendRow(*form->ListView1, "/first.tif");
  // Selecting the row gives Delete and the double-click a target, so when they fail to remove it
  // that proves the refusal.
  form->ListView1->setCurrentItem(form->ListView1->topLevelItem(0));
  int pointer_during = -1;
  int rows_during = -1;
  // Runs in the middle of the scan: it records the pointer and the row count, then tries both ways
  // of removing the selected row.
  AtFirstEvents([&] {
    pointer_during = form->MousePointer();
    rows_during = RowCount(*form->ListView1);
    // Removal is refused while the scan runs.
    QTest::keyClick(form->ListView1, Qt::Key_Delete);
    ListView1_DblClick(*form);
  });
  PushButton3_Click(*form);
  EXPECT_EQ(pointer_during, kHourglass);
  EXPECT_EQ(rows_during, 1);  // rows come only after the tree is collected
  EXPECT_EQ(form->MousePointer(), kDefaultPointer);
  const QStringList rows = Rows();
  ASSERT_EQ(rows.value(0), QStringLiteral("/first.tif")) << Str(rows);
  // Rows after the first are compared as a set because the order within a folder follows the file
  // system. The size check below then rules out duplicates.
  EXPECT_EQ(SetOf(rows.mid(1)), expected) << Str(rows);
  EXPECT_EQ(rows.size(), 5) << Str(rows);
  EXPECT_EQ(Stored("Extension"), QStringLiteral("tif"));
  EXPECT_EQ(Stored("LastFolder"), tree.path());
  EXPECT_TRUE(prompts.ErrorReports().empty());
}

TEST_F(FolderScanButtonTest, FoldersComeInOrderAndStarListsEveryFile) {
  // One file at each depth, each with a different extension, all matched by *.
  const QString top = tree.Write("top.txt");
  const QString deep = tree.Write("a/b/deep.doc");
  const QString mid = tree.Write("a/mid.bin");
  Load();
  Answer("*", tree.path());
  PushButton3_Click(*form);
  // A folder's files come before those of its subfolders: the top folder, then a/, then a/b/.
  EXPECT_EQ(Str(Rows()), Str({top, mid, deep}));
  // Each row knows where it lies below the chosen folder, for results that keep the tree.
  EXPECT_EQ(RowSubFolder(*form->ListView1, 1), QString());
  EXPECT_EQ(RowSubFolder(*form->ListView1, 2), QStringLiteral("a/"));
  EXPECT_EQ(RowSubFolder(*form->ListView1, 3), QStringLiteral("a/b/"));
}

// The names of a folder in the order the file system lists them.
QStringList ListingOrder(const QString& folder) {
  QStringList paths;
  // Lists files, including hidden and system entries but no directories, unsorted, in the order
  // QDirIterator yields them.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
  while (it.hasNext()) paths << it.next();
  return paths;
}

// A folder of more files than go into the list at once: every file once, in the listing's own
// order, the left-out ones left out, and the folder below after it.
TEST_F(FolderScanButtonTest, LargeFolderKeepsTheListingOrder) {
  for (int i = 0; i < 2500; ++i) tree.Write(QStringLiteral("page-%1.tif").arg(i));
  tree.Write("~lock.tif");
  tree.Write(".hidden.tif");
  const QString below = tree.Write("sub/below.tif");
  QStringList expected;
  // The expected order is read from the directory itself, not sorted, so the test holds on any
  // file system.
  for (const QString& path : ListingOrder(tree.path())) {
    // Drops names that begin with ~ or a dot by matching them together with the separator in
    // front.
    if (!path.contains(QLatin1String("/~")) && !path.contains(QLatin1String("/."))) {
      expected << path;
    }
  }
  ASSERT_EQ(expected.size(), 2500);
  expected << below;
  Load();
  Answer("tif", tree.path());
  PushButton3_Click(*form);
  // Uses a plain == so that a mismatch over 2500 rows prints only the count rather than both
  // lists.
  EXPECT_TRUE(Rows() == expected) << "rows differ in count or order: " << Rows().size();
  EXPECT_EQ(form->MousePointer(), kDefaultPointer);
}

TEST_F(FolderScanButtonTest, RootLikeFolderGivesSingleSeparatorsAndTwiceAddsTwice) {
  const QString file = tree.Write("one.tif");
  Load();
  Answer("tif", tree.path() + "/");  // the picker hands back a root with its separator
  Answer("tif", tree.path() + "/");
  PushButton3_Click(*form);
  // Two clicks give two identical rows: the trailing separator is not doubled, and the second scan
  // does not skip files already listed.
  PushButton3_Click(*form);
  EXPECT_EQ(Str(Rows()), Str({file, file}));
}

TEST_F(FolderScanButtonTest, ChosenFolderThatVanishesAddsNothingAndSaysNothing) {
  tree.Write("gone/a.tif");
  Load();
  Answer("tif", tree.File("gone"));
  // Removes the folder after it was picked but before it is read, so the scan finds it missing.
  AtFirstEvents([&] { QDir(tree.File("gone")).removeRecursively(); });
  PushButton3_Click(*form);
  EXPECT_EQ(RowCount(*form->ListView1), 0);
  // Two records mean no error or message was shown for the vanished folder.
  EXPECT_EQ(prompts.records.size(), 2u);  // the extension and the folder only
  EXPECT_EQ(form->MousePointer(), kDefaultPointer);
}

}  // namespace
}  // namespace halcyra::test
