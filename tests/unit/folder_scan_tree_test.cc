/*
 * Tests GetSubDirectories2016, which grows a list of folder entries, each ending in '/', level by
 * level from the entries it is given. It also tests FilesOfFolderEntry, which lists one entry's
 * matching files. The fixture keeps a temp tree and a ScriptedPrompts sink, so each case can also
 * check that no prompt was raised. The cases cover the following: odd names are skipped with all
 * below them, link loops are scanned once, and links leading outside are followed. Entries of 260
 * characters or more are listed but not searched, and vanished or unreadable folders are dropped.
 * The denied case reruns FolderScanChild.ScanAndPrint in an unprivileged child and reads its
 * "SCAN:" lines.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <cerrno>

#include "filelist/folder_scan.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/unprivileged_child.h"

namespace halcyra::test {
namespace {

// Joins a list into one string for failure messages.
std::string Str(const QStringList& list) { return list.join('\n').toStdString(); }
// Turns a list into a set, for checks where the order does not matter.
QSet<QString> SetOf(const QStringList& list) { return {list.begin(), list.end()}; }

TEST(HasOddCharactersTest, RefusesControlsC1AndQuestionMark) {
  struct Case {
    QString name;
    bool odd;
  };
  // Characters below 32, 127 through 159, and '?' make a name odd. 32, 126, 160, letters outside
  // ASCII and the empty name do not.
  const Case cases[] = {
      {QStringLiteral("scans 2021"), false},
      {QStringLiteral("Größe ñ 東京"), false},
      {QStringLiteral("tab\there"), true},
      {QString(QChar(31)), true},
      {QString(QChar(32)), false},
      {QString(QChar(126)), false},
      {QString(QChar(127)), true},
      {QString(QChar(159)), true},
      {QString(QChar(160)), false},
      {QStringLiteral("what?"), true},
      {QString(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasOddCharacters(c.name), c.odd) << Str({c.name});
}

class FolderScanTest : public ::testing::Test {
 protected:
  QString Root() const { return tree.path() + QLatin1Char('/'); }
  // Starts the list with one entry and returns it after the scan has appended what it found.
  QStringList Scan(const QString& start) {
    QStringList folders{start};
    GetSubDirectories2016(prompts, folders, true);
    return folders;
  }
  // The depth of an entry below the tree's folder.
  int Depth(const QString& entry) const { return entry.mid(Root().size()).count(QLatin1Char('/')); }

  TempDir tree;
  ScriptedPrompts prompts;
};

// Three levels of folders plus a file. Each folder must appear exactly once, and the file not at
// all.
TEST_F(FolderScanTest, CollectsEveryFolderLevelByLevel) {
  for (const char* dir : {"a/a1/a11", "a/a2", "b/b1", "c"}) tree.Mkdir(QString::fromUtf8(dir));
  tree.Write("a/file.tif");  // files are not folders
  const QStringList folders = Scan(Root());
  EXPECT_EQ(SetOf(folders),
            QSet<QString>({Root(), Root() + "a/", Root() + "b/", Root() + "c/", Root() + "a/a1/",
                           Root() + "a/a2/", Root() + "b/b1/", Root() + "a/a1/a11/"}))
      << Str(folders);
  ASSERT_EQ(folders.first(), Root());
  // The depth never drops from one entry to the next, which shows that the list is filled level by
  // level.
  for (qsizetype i = 1; i < folders.size(); ++i) {
    EXPECT_LE(Depth(folders[i - 1]), Depth(folders[i])) << Str(folders);
  }
  EXPECT_TRUE(prompts.records.empty());
}

// The names with '?', control 0x01 and C1 0x85 are dropped, and so are their "below" folders,
// which are never reached.
TEST_F(FolderScanTest, OddNamesAreSkippedWithEverythingBelow) {
  tree.Mkdir("good/below");
  tree.Mkdir("what?/below");
  tree.Mkdir(QStringLiteral("ctl\x01name/below"));
  tree.Mkdir(QStringLiteral("c1") + QChar(0x85) + QStringLiteral("x/below"));
  EXPECT_EQ(SetOf(Scan(Root())), QSet<QString>({Root(), Root() + "good/", Root() + "good/below/"}));
}

// A link back up the tree would list the same folders again and again.
TEST_F(FolderScanTest, LinkLoopIsScannedOnce) {
  // "back" leads up to "top" and closes a loop; "again" leads to "mid", so one folder has two
  // entries.
  tree.Mkdir("top/mid");
  tree.Write("top/mid/page.tif");
  ASSERT_TRUE(QFile::link(tree.File("top"), tree.File("top/mid/back")));
  ASSERT_TRUE(QFile::link(tree.File("top/mid"), tree.File("top/again")));
  const QStringList folders = Scan(Root() + "top/");
  // "mid" and the link "again" are one folder: whichever the file system lists first is kept.
  ASSERT_EQ(folders.size(), 2) << Str(folders);
  EXPECT_EQ(folders[0], Root() + "top/");
  EXPECT_TRUE(folders[1] == Root() + "top/mid/" || folders[1] == Root() + "top/again/")
      << Str(folders);
}

// A link to a folder outside the tree is followed, and that folder's subfolder is listed under the
// link's name.
TEST_F(FolderScanTest, LinkToAFolderOutsideIsScanned) {
  TempDir outside;
  outside.Mkdir("inner");
  tree.Mkdir("top");
  ASSERT_TRUE(QFile::link(outside.path(), tree.File("top/out")));
  EXPECT_EQ(SetOf(Scan(Root() + "top/")),
            QSet<QString>({Root() + "top/", Root() + "top/out/", Root() + "top/out/inner/"}));
}

TEST_F(FolderScanTest, PathsOf260CharactersOrMoreAreNotSearched) {
  QString relative;
  QString deepest_searched;
  // Each level adds 41 characters. With a root of 30, the entries grow to 71, 112, 153, 194, 235
  // and 276, so the sixth level is the first at 260 or more.
  while ((Root() + relative).size() < 260) {
    relative += QString(40, QLatin1Char('d')) + QLatin1Char('/');
    tree.Mkdir(relative);
  }
  // `relative` is the first level whose entry is 260 characters or more: listed, not searched.
  tree.Mkdir(relative + "hidden-below");
  const QStringList folders = Scan(Root());
  EXPECT_TRUE(folders.contains(Root() + relative)) << Str(folders);
  EXPECT_FALSE(folders.contains(Root() + relative + "hidden-below/")) << Str(folders);
}

// Of the "*.tif" names, "~scan.tif", the writable hidden ".hidden.tif", "folder.tif" and the
// non-matching names are left out.
TEST_F(FolderScanTest, FilesOfAFolder) {
  tree.Write("scan.tif");
  tree.Write("Upper.TIF");
  tree.Write("long.tiff");
  tree.Write("notes.txt");
  tree.Write("README");
  tree.Write("~scan.tif");
  tree.Write(".hidden.tif");  // hidden and writable: 34
  const QString hidden_readonly = tree.Write(".readonly.tif");
  // Taking away the write bits makes the hidden file count as read-only, and it is then kept.
  ASSERT_TRUE(QFile::setPermissions(hidden_readonly, QFile::ReadOwner | QFile::ReadGroup));
  tree.Mkdir("folder.tif");
  EXPECT_EQ(SetOf(FilesOfFolderEntry(Root(), "*.tif")),
            QSet<QString>({Root() + "scan.tif", Root() + "Upper.TIF", Root() + "long.tiff",
                           hidden_readonly}));
  // "*.*" is every file, also one without a dot.
  EXPECT_EQ(FilesOfFolderEntry(Root(), "*.*").size(), 6);
  EXPECT_TRUE(FilesOfFolderEntry(Root(), "*.jpg").isEmpty());
}

// A root keeps its separator, so its entry ends in two; the files get one.
TEST_F(FolderScanTest, EntryWithADoubledSeparatorGivesSingleSeparators) {
  tree.Write("one.tif");
  // The entry ends in "//", yet the file path has one separator.
  EXPECT_EQ(FilesOfFolderEntry(Root() + "/", "*.tif"), QStringList({Root() + "one.tif"}));
}

// The chosen folder vanishes while the scan lets events through: it is dropped silently.
TEST_F(FolderScanTest, FolderRemovedBeforeListingIsDropped) {
  tree.Mkdir("gone/sub");
  bool removed = false;
  // The removal is queued and runs only when the scan lets events through, so the folder vanishes
  // during the scan.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { removed = QDir(tree.File("gone")).removeRecursively(); },
      Qt::QueuedConnection);
  // The start entry itself is dropped, so the list ends empty.
  EXPECT_TRUE(Scan(Root() + "gone/").isEmpty());
  EXPECT_TRUE(removed);
  EXPECT_TRUE(prompts.records.empty());
}

TEST_F(FolderScanTest, EntriesThatAreNoFoldersAreKeptButNotSearched) {
  const QString file = tree.Write("plain.txt");
  // A file given as an entry, and a folder that was never there, stay in the list unchanged and
  // add nothing.
  QStringList folders{file + "/", Root() + "missing/"};
  GetSubDirectories2016(prompts, folders, true);
  EXPECT_EQ(folders, QStringList({file + "/", Root() + "missing/"}));
}

// Listing denied by permissions. Root reads every folder, so the scan then runs in a child
// process as an unprivileged user.
constexpr char kChildRoot[] = "HALCYRA_SCAN_CHILD_ROOT";

// Does nothing unless the parent set kChildRoot. It probes the denied folder, scans from the root,
// and prints each folder and the number of prompts.
TEST(FolderScanChild, ScanAndPrint) {
  const QString root = qEnvironmentVariable(kChildRoot);
  if (root.isEmpty()) GTEST_SKIP() << "runs only as the child of FolderScanTest.DeniedListing";
  std::printf("SCAN:UID %d\n", static_cast<int>(::geteuid()));
  // The probe shows that opendir really fails with EACCES for this user.
  DIR* probe = ::opendir(QFile::encodeName(root + "denied").constData());
  std::printf("SCAN:PROBE %s\n", probe == nullptr && errno == EACCES ? "denied" : "readable");
  if (probe != nullptr) ::closedir(probe);
  ScriptedPrompts prompts;
  QStringList folders{root};
  GetSubDirectories2016(prompts, folders, true);
  for (const QString& folder : folders) std::printf("SCAN:FOLDER %s\n", qPrintable(folder));
  std::printf("SCAN:PROMPTS %d\n", static_cast<int>(prompts.records.size()));
}

TEST_F(FolderScanTest, DeniedListingIsDroppedAndTheScanGoesOn) {
  for (const char* dir : {"a/a1", "denied/inside", "z/z1"}) tree.Mkdir(QString::fromUtf8(dir));
  const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(tree.path(), open));
  // "denied" keeps its execute bits and owner write, but it has no read bits, so it can be entered
  // but not listed.
  ASSERT_TRUE(QFile::setPermissions(tree.File("denied"), QFile::ExeOwner | QFile::ExeGroup |
                                                             QFile::ExeOther | QFile::WriteOwner));
  const ChildResult child = RunTestAsUnprivilegedChild(
      QStringLiteral("FolderScanChild.ScanAndPrint"), tree.path(), {{kChildRoot, Root()}});
  ASSERT_TRUE(child.finished);
  const QString& output = child.output;
  ASSERT_EQ(child.exit_code, 0) << output.toStdString() << child.errors.toStdString();
  QStringList folders;
  QString probe, prompt_count, uid;
  // Each value is cut after its prefix. The offsets 12, 11, 13 and 9 are the lengths of those
  // prefixes.
  for (const QString& line : output.split('\n')) {
    if (line.startsWith("SCAN:FOLDER ")) folders << line.mid(12);
    if (line.startsWith("SCAN:PROBE ")) probe = line.mid(11);
    if (line.startsWith("SCAN:PROMPTS ")) prompt_count = line.mid(13);
    if (line.startsWith("SCAN:UID ")) uid = line.mid(9);
  }
  // Restores the permissions so the tree can be removed.
  QFile::setPermissions(tree.File("denied"), open);
  // The failure really happened: the child was no superuser and could not list the folder.
  EXPECT_NE(uid, QStringLiteral("0")) << output.toStdString();
  ASSERT_EQ(probe, QStringLiteral("denied")) << output.toStdString();
  // The denied folder is missing from the list, together with its "inside". The folders after it
  // in name order, under "z", are still scanned.
  EXPECT_EQ(SetOf(folders), QSet<QString>({Root(), Root() + "a/", Root() + "z/", Root() + "a/a1/",
                                           Root() + "z/z1/"}))
      << output.toStdString();
  // The dropped folder raised no prompt.
  EXPECT_EQ(prompt_count, QStringLiteral("0"));
}

}  // namespace
}  // namespace halcyra::test
