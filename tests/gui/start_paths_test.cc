#include "program/start_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>

#include "program/command_line.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace halcyra::test {
namespace {

class StartPathsTest : public FormFixture {
 protected:
  // Starts the window as the program does, with the given arguments after the program's name.
  void Start(const QStringList& arguments) {
    Load();
    form->show();
    const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("halcyra")} + arguments);
    ASSERT_EQ(line.action, CommandLine::Action::kRun);
    OpenStartPaths(*form, line.paths);
  }
  // Lets the event loop run until the list holds `count` rows or a generous time has passed.
  bool WaitForRows(int count) {
    return QTest::qWaitFor([&] { return RowCount(*form->ListView1) >= count; }, 30000);
  }

  TempDir tree;
};

TEST_F(StartPathsTest, TwoFilesAndAFolderGiveTheirRowsAsADropWould) {
  const QString tiff = tree.Write("a.tif");
  const QString text = tree.Write("notes.txt");  // any type, as a dropped file
  const QByteArray tiff_start("MM\0*\0\0\0\x08", 8);
  // Every TIFF below the folder, "~" and hidden names too.
  const QSet<QString> folder_files = {
      tree.Write("scans/p1.tif", tiff_start), tree.Write("scans/deep/p2.TIF", tiff_start),
      tree.Write("scans/~lock.tif", tiff_start), tree.Write("scans/.hidden.tif", tiff_start)};
  tree.Write("scans/deep/readme.md");  // no TIFF: left out of a folder, and counted
  Start({tiff, text, tree.File("scans")});
  ASSERT_TRUE(WaitForRows(6)) << Str(Rows());
  QTest::qWait(50);  // nothing more may follow
  const QStringList rows = Rows();
  ASSERT_EQ(rows.size(), 6) << Str(rows);
  EXPECT_EQ(rows[0], tiff);
  EXPECT_EQ(rows[1], text);
  EXPECT_EQ(SetOf(rows.mid(2)), folder_files) << Str(rows);
  EXPECT_EQ(form->ProgressBar1->Text(), QStringLiteral("1 other file left out: it is not a TIFF"));
  // Like a drop, it asks nothing and stores nothing.
  EXPECT_TRUE(prompts.records.empty());
  EXPECT_EQ(Stored("LastFolder"), QStringLiteral("<missing>"));
}

TEST_F(StartPathsTest, NoArgumentsLeaveTheListEmpty) {
  Start({});
  QTest::qWait(50);
  EXPECT_EQ(RowCount(*form->ListView1), 0);
}

TEST_F(StartPathsTest, RelativePathsAreTakenFromTheCurrentFolder) {
  const QString tiff = tree.Write("in/a.tif");
  const QString sibling = tree.Write("b.tif");
  const QString old_current = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(tree.File("in")));
  Start({QStringLiteral("a.tif"), QStringLiteral("../b.tif"), QStringLiteral("--"),
         QStringLiteral("-c.tif")});
  QDir::setCurrent(old_current);
  ASSERT_TRUE(WaitForRows(3)) << Str(Rows());
  // A path that does not exist is added as given, as a dropped one is.
  EXPECT_EQ(Str(Rows()), Str({tiff, sibling, tree.File("in/-c.tif")}));
}

TEST_F(StartPathsTest, APipeOrDeviceGivenIsLeftOutAndNeverOpened) {
  const QString fifo = tree.File("pipe.tif");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString tiff = tree.Write("b.tif");
  Start({fifo, QStringLiteral("/dev/zero"), tiff});
  ASSERT_TRUE(WaitForRows(1)) << Str(Rows());
  QTest::qWait(50);  // nothing more may follow
  EXPECT_EQ(Str(Rows()), Str({tiff}));
}

}  // namespace
}  // namespace halcyra::test
