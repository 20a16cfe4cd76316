#include "sys/path_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>

#include "support/temp_dir.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

struct PathCase {
  Separators style;
  const char* path;
  const char* folder_part;
  const char* file_name_part;
  const char* without_extension;
};

class PathPartsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathPartsTest, TakesPathsApart) {
  const PathCase& c = GetParam();
  const QString path = QString::fromUtf8(c.path);
  EXPECT_EQ(GetFolderPart(path, c.style), QString::fromUtf8(c.folder_part));
  EXPECT_EQ(GetFileNamePart(path, c.style), QString::fromUtf8(c.file_name_part));
  EXPECT_EQ(RemoveExtension(path), QString::fromUtf8(c.without_extension));
}

INSTANTIATE_TEST_SUITE_P(
    WindowsAndPosix, PathPartsTest,
    ::testing::Values(
        PathCase{Separators::kWindows, "C:\\a\\b.tif", "C:\\a\\", "b.tif", "C:\\a\\b"},
        PathCase{Separators::kPosix, "/a/b.tif", "/a/", "b.tif", "/a/b"},
        PathCase{Separators::kWindows, "C:\\my.dir\\file", "C:\\my.dir\\", "file", "C:\\my"},
        PathCase{Separators::kPosix, "/my.dir/file", "/my.dir/", "file", "/my"},
        PathCase{Separators::kWindows, "C:\\x\\", "C:\\x\\", "", "C:\\x\\"},
        PathCase{Separators::kPosix, "/x/", "/x/", "", "/x/"},
        PathCase{Separators::kWindows, "b.tif", "", "b.tif", "b"},
        PathCase{Separators::kPosix, ".tif", "", ".tif", ".tif"},
        PathCase{Separators::kPosix, "a.b.tif", "", "a.b.tif", "a.b"},
        PathCase{Separators::kPosix, "", "", "", ""},
        PathCase{Separators::kPosix, "/ünï cödé/naïve €.TIF", "/ünï cödé/", "naïve €.TIF",
                 "/ünï cödé/naïve €"}));

struct CollapseCase {
  Separators style;
  const char* in;
  const char* out;
};

class CollapseTest : public ::testing::TestWithParam<CollapseCase> {};

TEST_P(CollapseTest, CollapsesDoubledSeparators) {
  const CollapseCase& c = GetParam();
  EXPECT_EQ(CollapseDoubleBackslashes(QString::fromUtf8(c.in), c.style), QString::fromUtf8(c.out));
}

INSTANTIATE_TEST_SUITE_P(
    WindowsAndPosix, CollapseTest,
    ::testing::Values(CollapseCase{Separators::kWindows, "C:\\a\\\\b", "C:\\a\\b"},
                      CollapseCase{Separators::kWindows, "C:\\\\b.tif", "C:\\b.tif"},
                      CollapseCase{Separators::kWindows, "\\\\\\\\server\\\\share",
                                   "\\\\server\\share"},
                      CollapseCase{Separators::kWindows, "a\\\\\\\\b", "a\\\\b"},
                      CollapseCase{Separators::kWindows, "a\\\\\\b", "a\\\\b"},
                      CollapseCase{Separators::kWindows, "\\\\\\", "\\\\"},
                      CollapseCase{Separators::kWindows, "", ""},
                      CollapseCase{Separators::kPosix, "/a//b", "/a/b"},
                      CollapseCase{Separators::kPosix, "//b.tif", "/b.tif"},
                      CollapseCase{Separators::kPosix, "////server//share", "/server/share"},
                      CollapseCase{Separators::kPosix, "a////b", "a//b"},
                      CollapseCase{Separators::kPosix, "///", "/"},
                      CollapseCase{Separators::kPosix, "", ""}));

TEST(PathHelpersTest, PositionsBeyondSixteenBitsOverflow) {
  const QString deep = QString(32767, QLatin1Char('a')) + QStringLiteral("/x.y");
  try {
    GetFolderPart(deep);
    FAIL() << "no overflow";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), kOverflow);
  }
  EXPECT_THROW(RemoveExtension(deep), RuntimeError);
  EXPECT_EQ(GetFileNamePart(deep), QStringLiteral("x.y"));
}

TEST(FileTestsTest, ExistenceAndFolders) {
  test::TempDir dir;
  const QString file = dir.Write(QStringLiteral("b.tif"));
  EXPECT_TRUE(FileExists(file));
  EXPECT_TRUE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(dir.File(QStringLiteral("missing"))));
  EXPECT_FALSE(FileExists(QString()));
  EXPECT_FALSE(FileExists(dir.File(QStringLiteral("*.tif"))));
  EXPECT_EQ(IsFolder(dir.path()), std::optional<bool>(true));
  EXPECT_EQ(IsFolder(file), std::optional<bool>(false));
  EXPECT_EQ(IsFolder(dir.File(QStringLiteral("missing"))), std::nullopt);
  EXPECT_EQ(IsFolder(QString()), std::nullopt);
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

TEST(FileWritersTest, BinaryWriterNeverOverwrites) {
  test::TempDir dir;
  const QString path = dir.File(QStringLiteral("tool"));
  WriteBinaryFile(QByteArray("\x00\x01\xff", 3), path);
  EXPECT_EQ(Contents(path), QByteArray("\x00\x01\xff", 3));
  WriteBinaryFile("other", path);
  EXPECT_EQ(Contents(path), QByteArray("\x00\x01\xff", 3));
}

TEST(FileWritersTest, TextWriterReplacesAndEndsTheLine) {
  test::TempDir dir;
  const QString path = dir.Write(QStringLiteral("marker"), "a much longer old content");
  WriteTextFile(QStringLiteral("Halcyra Software"), path);
  EXPECT_EQ(Contents(path), QByteArray("Halcyra Software\n"));
}

TEST(FileWritersTest, WriteFailuresRaise) {
  test::TempDir dir;
  const QString blocker = dir.Write(QStringLiteral("plain-file"));
  // A folder that is a regular file cannot hold anything, whoever runs the test.
  try {
    WriteTextFile(QStringLiteral("x"), blocker + QStringLiteral("/marker"));
    FAIL() << "no failure";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), kPathNotFound);
  }
  EXPECT_THROW(WriteBinaryFile("x", blocker + QStringLiteral("/tool")), RuntimeError);
  EXPECT_THROW(WriteBinaryFile("x", QString()), RuntimeError);
}

TEST(DeleteFileQuietlyTest, DeletesOneFileOrEveryWildcardMatch) {
  test::TempDir dir;
  const QString keep = dir.Write(QStringLiteral("keep.tif"));
  const QString one = dir.Write(QStringLiteral("one.jpg"));
  dir.Write(QStringLiteral("quenfieldaaa.tif"));
  dir.Write(QStringLiteral("QUENFIELDaab.TIFF"));
  dir.Mkdir(QStringLiteral("quenfieldfolder.tif"));
  DeleteFileQuietly(one);
  EXPECT_FALSE(FileExists(one));
  DeleteFileQuietly(dir.File(QStringLiteral("quenfield*.tif")));
  EXPECT_FALSE(FileExists(dir.File(QStringLiteral("quenfieldaaa.tif"))));
  EXPECT_FALSE(FileExists(dir.File(QStringLiteral("QUENFIELDaab.TIFF"))));
  EXPECT_TRUE(FileExists(dir.File(QStringLiteral("quenfieldfolder.tif"))));
  EXPECT_TRUE(FileExists(keep));
  // Failures are ignored.
  DeleteFileQuietly(dir.File(QStringLiteral("missing")));
  DeleteFileQuietly(dir.File(QStringLiteral("nowhere/*.tif")));
  DeleteFileQuietly(QString());
}

}  // namespace
}  // namespace halcyra
