#include "sys/file_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "support/temp_dir.h"
#include "sys/file_attributes.h"
#include "sys/runtime_error.h"
#include "sys/wildcard.h"

namespace halcyra {
namespace {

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
  dir.Mkdir(QStringLiteral("folder.tif"));
  const QStringList expected{QStringLiteral(".hidden.TIF"), QStringLiteral("a.tif"),
                             QStringLiteral("b.tiff")};
  EXPECT_EQ(Sorted(ListFilesInFolder(dir.path(), QStringLiteral("*.tif"))), expected);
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
  EXPECT_EQ(ListFilesInFolder(dir.path(), QStringLiteral("*.tif")).size(), 101);
}

TEST(ListFilesInFolderTest, MissingFolderRaises) {
  test::TempDir dir;
  try {
    ListFilesInFolder(dir.File(QStringLiteral("gone")), QStringLiteral("*.*"));
    FAIL() << "no failure";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), kPathNotFound);
  }
}

TEST(IsOpenableFileTest, TrueOnlyForExistingFiles) {
  test::TempDir dir;
  const QString file = dir.Write(QStringLiteral("x.tif"));
  EXPECT_TRUE(IsOpenableFile(file));
  EXPECT_FALSE(IsOpenableFile(dir.path()));
  EXPECT_FALSE(IsOpenableFile(dir.File(QStringLiteral("missing"))));
  EXPECT_FALSE(IsOpenableFile(QString()));
}

TEST(FileAttributesTest, PosixMapping) {
  test::TempDir dir;
  const QString plain = dir.Write(QStringLiteral("plain.tif"));
  const QString hidden = dir.Write(QStringLiteral(".hidden.tif"));
  const QString hidden_read_only = dir.Write(QStringLiteral(".locked.tif"));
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
