/*
 * Tests the folder listing layer. It covers WildcardMatch over a table of cases, and
 * ListFilesInFolder, which lists only names that open as regular files: links are followed, and
 * hidden names and names that are not valid UTF-8 are included. It also covers the missing-folder
 * error, IsOpenableFile, and the POSIX mapping of GetFileAttributes. The unsearchable-folder case
 * needs a non-root user. So the parent test reruns ListingChild.ListAndPrint in an unprivileged
 * child, passes the folders in an environment variable, and reads back the lines marked "LIST:".
 */
#include "sys/file_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>

#include "support/temp_dir.h"
#include "support/unprivileged_child.h"
#include "sys/file_attributes.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/wildcard.h"

namespace halcyra {
namespace {

// One table row: a pattern, a name, and whether WildcardMatch must accept the name.
struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

class WildcardTest : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardTest, Matches) {
  const WildcardCase& c = GetParam();
  EXPECT_EQ(WildcardMatch(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)), c.matches)
      << c.pattern << " vs " << c.name;
}

// The table holds these rules. Case is ignored, also for non-ASCII letters. A three-letter
// extension also accepts longer ones ("*.tif" takes "scan.tiff"), but not the reverse. "*.*" and
// "a.*" accept names without a dot, and "?" takes exactly one character. The last row, with many
// stars and no final "b", must fail.
INSTANTIATE_TEST_SUITE_P(
    Rules, WildcardTest,
    ::testing::Values(
        WildcardCase{"*.tif", "scan.tif", true}, WildcardCase{"*.tif", "SCAN.TIF", true},
        WildcardCase{"*.tif", "scan.tiff", true}, WildcardCase{"*.tif", "scan.TIFF", true},
        WildcardCase{"*.tif", "scan.ti", false}, WildcardCase{"*.tif", "scan.jpg", false},
        WildcardCase{"*.tif", "scan.tif.jpg", false}, WildcardCase{"*.tiff", "scan.tif", false},
        WildcardCase{"*.*", "README", true}, WildcardCase{"a.*", "a", true},
        WildcardCase{"a.*", "ab", false}, WildcardCase{"*.*", ".hidden", true},
        WildcardCase{"*.*", "a.b", true}, WildcardCase{"*", "README", true},
        WildcardCase{"quenfield*.tif", "quenfieldaaa.tif", true},
        WildcardCase{"quenfield*.tif", "quenfield.tif", true},
        WildcardCase{"quenfield*.tif", "staged-input.tif", false},
        WildcardCase{"quenfield*.tif", "aquenfieldaaa.tif", false},
        WildcardCase{"?.tif", "a.tif", true}, WildcardCase{"?.tif", "ab.tif", false},
        WildcardCase{"*.ÄBC", "x.äbc", true},
        WildcardCase{"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false}));

// Sorts a copy, so that the comparisons ignore the order in which the file system lists names.
QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

TEST(ListFilesInFolderTest, ListsMatchingFilesOnlyWithHiddenOnes) {
  test::TempDir dir;
  dir.Write(QStringLiteral("a.tif"));
  dir.Write(QStringLiteral(".hidden.TIF"));
  dir.Write(QStringLiteral("b.tiff"));
  dir.Write(QStringLiteral("c.jpg"));
  // A folder whose name matches "*.tif" is still left out, because only files are listed.
  dir.Mkdir(QStringLiteral("folder.tif"));
  // A link is judged by what it leads to: a file is listed, a folder or a pipe is not.
  ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("a.tif")), dir.File(QStringLiteral("link.tif"))));
  ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("folder.tif")),
                          dir.File(QStringLiteral("linked-folder.tif"))));
  // A named pipe that matches the pattern must not be listed, since it is no regular file.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File(QStringLiteral("pipe.tif"))).constData(), 0600), 0);
  // A name that is not valid UTF-8 is listed too, in the form that opens it again.
  const QByteArray undecodable = QFile::encodeName(dir.path()) + "/bad\xff.tif";
  // The name is created from raw bytes with open(), because its bytes cannot be held as a UTF-8
  // string.
  const int fd = ::open(undecodable.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // Decoding the raw name and encoding it back must give the same bytes. IsOpenableFile on the
  // decoded path shows that the listed form reaches the file.
  const QString bad = PathFromNative(QByteArray("bad\xff.tif"));
  ASSERT_EQ(Native(bad), QByteArray("bad\xff.tif"));
  EXPECT_TRUE(IsOpenableFile(dir.path() + QLatin1Char('/') + bad));
  // Left out are c.jpg, folder.tif, linked-folder.tif, pipe.tif and any non-matching name. The
  // hidden upper-case name is kept.
  const QStringList expected = Sorted({QStringLiteral(".hidden.TIF"), QStringLiteral("a.tif"),
                                       QStringLiteral("b.tiff"), bad, QStringLiteral("link.tif")});
  EXPECT_EQ(Sorted(ListFilesInFolder(dir.path(), QStringLiteral("*.tif"))), expected);
  // A trailing separator on the folder gives the same listing.
  EXPECT_EQ(Sorted(ListFilesInFolder(dir.path() + QLatin1Char('/'), QStringLiteral("*.tif"))),
            expected);
  EXPECT_TRUE(ListFilesInFolder(dir.path(), QStringLiteral("*.png")).isEmpty());
}

TEST(ListFilesInFolderTest, ManyFilesAndDanglingLinks) {
  test::TempDir dir;
  for (int i = 0; i < 101; ++i) dir.Write(QStringLiteral("p%1.tif").arg(i));
  // A link to nothing cannot be opened and is left out.
  ASSERT_EQ(::symlink("/nonexistent/target.tif",
                      QFile::encodeName(dir.File(QStringLiteral("dangling.tif"))).constData()),
            0);
  // The dangling link matches the pattern but is not counted, so exactly the 101 real files
  // remain.
  EXPECT_EQ(ListFilesInFolder(dir.path(), QStringLiteral("*.tif")).size(), 101);
}

// Listing a folder that does not exist must throw RuntimeError with kPathNotFound. FAIL() catches
// a normal return.
TEST(ListFilesInFolderTest, MissingFolderRaises) {
  test::TempDir dir;
  try {
    ListFilesInFolder(dir.File(QStringLiteral("gone")), QStringLiteral("*.*"));
    FAIL() << "no failure";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), kPathNotFound);
  }
}

// A folder that may be read but not searched names its files, yet none of them can be opened.
// Root reaches every file, so the listing runs in a child process as an unprivileged user.
constexpr char kChildFolders[] = "HALCYRA_LISTING_CHILD_FOLDERS";

// Does nothing unless the parent set kChildFolders. For each newline-separated folder, it prints
// how many names match and then every file that ListFilesInFolder keeps.
TEST(ListingChild, ListAndPrint) {
  const QString folders = qEnvironmentVariable(kChildFolders);
  if (folders.isEmpty()) GTEST_SKIP() << "runs only as the child of a ListFilesInFolderTest";
  // The UID line lets the parent prove that the child did not run as root.
  std::printf("LIST:UID %d\n", static_cast<int>(::geteuid()));
  for (const QString& folder : folders.split(QLatin1Char('\n'))) {
    std::printf("LIST:NAMED %s %d\n", qPrintable(GetFileNamePart(folder)),
                static_cast<int>(ListMatchingNames(folder, QStringLiteral("*.tif")).size()));
    for (const QString& name : ListFilesInFolder(folder, QStringLiteral("*.tif"))) {
      std::printf("LIST:FILE %s/%s\n", qPrintable(GetFileNamePart(folder)), qPrintable(name));
    }
  }
}

// "closed" gets read bits but no execute bits. Its names can be read, but no file inside can be
// reached.
TEST(ListFilesInFolderTest, FilesOfAFolderThatCannotBeSearchedAreLeftOut) {
  test::TempDir tree;
  tree.Write(QStringLiteral("closed/a.tif"));
  tree.Write(QStringLiteral("closed/b.tif"));
  tree.Write(QStringLiteral("open/c.tif"));
  const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(tree.path(), open));
  ASSERT_TRUE(QFile::setPermissions(tree.File(QStringLiteral("open")), open));
  ASSERT_TRUE(QFile::setPermissions(
      tree.File(QStringLiteral("closed")),
      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  // Reruns the child test, passing the two folder paths, newline-separated, in kChildFolders.
  const test::ChildResult child = test::RunTestAsUnprivilegedChild(
      QStringLiteral("ListingChild.ListAndPrint"), tree.path(),
      {{kChildFolders, tree.File(QStringLiteral("closed")) + QLatin1Char('\n') +
                           tree.File(QStringLiteral("open"))}});
  // Restores the permissions before any ASSERT can leave the test, so the closed folder's files
  // can be reached again when the tree is removed.
  QFile::setPermissions(tree.File(QStringLiteral("closed")), open);
  ASSERT_TRUE(child.finished);
  ASSERT_EQ(child.exit_code, 0) << child.output.toStdString() << child.errors.toStdString();
  QStringList lines;
  // The child's output mixes test framework lines with its own, so only "LIST:" lines are kept,
  // with the five-character prefix cut off.
  for (const QString& line : child.output.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("LIST:"))) lines << line.mid(5);
  }
  ASSERT_FALSE(lines.isEmpty()) << child.output.toStdString();
  // The UID line is printed first; it is taken off before the remaining lines are compared.
  EXPECT_NE(lines.takeFirst(), QStringLiteral("UID 0")) << child.output.toStdString();
  // The closed folder is read (two names), but its files are out of reach.
  EXPECT_EQ(lines, QStringList({QStringLiteral("NAMED closed 2"), QStringLiteral("NAMED open 1"),
                                QStringLiteral("FILE open/c.tif")}))
      << child.output.toStdString();
}

TEST(IsOpenableFileTest, TrueOnlyForExistingFiles) {
  test::TempDir dir;
  const QString file = dir.Write(QStringLiteral("x.tif"));
  EXPECT_TRUE(IsOpenableFile(file));
  EXPECT_FALSE(IsOpenableFile(dir.path()));
  EXPECT_FALSE(IsOpenableFile(dir.File(QStringLiteral("missing"))));
  EXPECT_FALSE(IsOpenableFile(QString()));
}

// Plain gives kArchive, a dot name gives 34, a dot name with mode 0444 gives 35, and a link to a
// folder gives kDirectory with kReparsePoint.
TEST(FileAttributesTest, PosixMapping) {
  test::TempDir dir;
  const QString plain = dir.Write(QStringLiteral("plain.tif"));
  const QString hidden = dir.Write(QStringLiteral(".hidden.tif"));
  const QString hidden_read_only = dir.Write(QStringLiteral(".locked.tif"));
  // Mode 0444 removes all write bits, which is the read-only case.
  ASSERT_EQ(::chmod(QFile::encodeName(hidden_read_only).constData(), 0444), 0);
  const QString link = dir.File(QStringLiteral("link"));
  ASSERT_EQ(
      ::symlink(QFile::encodeName(dir.path()).constData(), QFile::encodeName(link).constData()), 0);
  EXPECT_EQ(GetFileAttributes(plain), kArchive);
  EXPECT_EQ(GetFileAttributes(hidden), 34);
  EXPECT_EQ(GetFileAttributes(hidden_read_only), 35);
  EXPECT_EQ(GetFileAttributes(dir.path()), kDirectory);
  EXPECT_EQ(GetFileAttributes(link), kDirectory | kReparsePoint);
  EXPECT_EQ(GetFileAttributes(dir.File(QStringLiteral("missing"))), std::nullopt);
}

}  // namespace
}  // namespace halcyra
