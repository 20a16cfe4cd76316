/*
 * Tests the path helpers: splitting a path into folder, file name and extension for Windows and
 * POSIX separators, collapsing doubled separators, and raising on positions past 32767. They also
 * check existence and folder tests, the binary and text file writers, and quiet deletion by name
 * or wildcard. The last suite checks that native file name bytes survive the round trip through
 * QString, and how names that are not valid UTF-8 are displayed.
 */
#include "sys/path_helpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "support/temp_dir.h"
#include "sys/file_listing.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

// Each row gives, for a path and separator style, the expected folder part (with its trailing
// separator), file name part, and path with its extension removed.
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
  // RemoveExtension takes no style and cuts at the last dot even when that dot is in the folder
  // part: "/my.dir/file" becomes "/my"; a name that is only an extension, like ".tif", is kept
  // whole.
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
  // As the rows show, four separators in a row become two, and a leading doubled pair becomes one;
  // the style picks backslash or slash as the separator.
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
  // The separator sits at index 32767, so the folder part is 32768 characters long, one past what
  // the position type holds.
  const QString deep = QString(32767, QLatin1Char('a')) + QStringLiteral("/x.y");
  try {
    GetFolderPart(deep);
    FAIL() << "no overflow";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), kOverflow);
  }
  EXPECT_THROW(RemoveExtension(deep), RuntimeError);
  // The file name part is only three characters long, so GetFileNamePart still succeeds where the
  // other two helpers raise.
  EXPECT_EQ(GetFileNamePart(deep), QStringLiteral("x.y"));
}

TEST(FileTestsTest, ExistenceAndFolders) {
  test::TempDir dir;
  const QString file = dir.Write(QStringLiteral("b.tif"));
  EXPECT_TRUE(FileExists(file));
  EXPECT_TRUE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(dir.File(QStringLiteral("missing"))));
  EXPECT_FALSE(FileExists(QString()));
  // A wildcard in the name is not expanded: no file literally named "*.tif" exists.
  EXPECT_FALSE(FileExists(dir.File(QStringLiteral("*.tif"))));
  EXPECT_EQ(IsFolder(dir.path()), std::optional<bool>(true));
  EXPECT_EQ(IsFolder(file), std::optional<bool>(false));
  // IsFolder has three answers: true, false, or nullopt when nothing exists at the path, including
  // the empty path.
  EXPECT_EQ(IsFolder(dir.File(QStringLiteral("missing"))), std::nullopt);
  EXPECT_EQ(IsFolder(QString()), std::nullopt);
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  // A failed open is recorded as a test failure, and the empty readAll result then fails the
  // comparison as well.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

TEST(FileWritersTest, BinaryWriterNeverOverwrites) {
  test::TempDir dir;
  const QString path = dir.File(QStringLiteral("tool"));
  // The explicit length keeps the embedded zero byte, which a length found from the C string would
  // stop at.
  WriteBinaryFile(QByteArray("\x00\x01\xff", 3), path);
  EXPECT_EQ(Contents(path), QByteArray("\x00\x01\xff", 3));
  // The second write must neither replace the bytes nor throw.
  WriteBinaryFile("other", path);
  EXPECT_EQ(Contents(path), QByteArray("\x00\x01\xff", 3));
}

TEST(FileWritersTest, TextWriterReplacesAndEndsTheLine) {
  test::TempDir dir;
  const QString path = dir.Write(QStringLiteral("marker"), "a much longer old content");
  WriteTextFile(QStringLiteral("Halcyra Software"), path);
  // The old content is longer, so the exact result shows the file was truncated and a newline
  // appended.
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
  // An empty path also raises rather than writing nothing quietly.
  EXPECT_THROW(WriteBinaryFile("x", QString()), RuntimeError);
}

TEST(DeleteFileQuietlyTest, DeletesOneFileOrEveryWildcardMatch) {
  test::TempDir dir;
  const QString keep = dir.Write(QStringLiteral("keep.tif"));
  const QString one = dir.Write(QStringLiteral("one.jpg"));
  dir.Write(QStringLiteral("quenfieldaaa.tif"));
  dir.Write(QStringLiteral("QUENFIELDaab.TIFF"));
  // The folder matching the pattern survives, while "QUENFIELDaab.TIFF" is expected to be deleted:
  // matching here ignores letter case, and only files are removed.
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

namespace halcyra {
namespace {

// File names are bytes: every byte string comes back from its text unchanged, valid UTF-8 reads
// as its characters, and what is shown marks each byte that is no part of valid UTF-8.
struct NativeCase {
  const char* bytes;
  const char* shown;  // UTF-8
};

class NativePathTest : public ::testing::TestWithParam<NativeCase> {};

TEST_P(NativePathTest, BytesComeBackUnchangedAndShowAsWellAsTheyCan) {
  const QByteArray bytes(GetParam().bytes);
  const QString path = PathFromNative(bytes);
  // Compared as hex so a mismatch shows exactly which byte changed.
  EXPECT_EQ(Native(path).toHex(' '), bytes.toHex(' '));
  EXPECT_EQ(DisplayPath(path), QString::fromUtf8(GetParam().shown));
  // The text of a name of valid UTF-8 is the usual one.
  if (QString::fromUtf8(bytes).toUtf8() == bytes) {
    EXPECT_EQ(path, QString::fromUtf8(bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, NativePathTest,
    testing::Values(
        NativeCase{"/in/scan.tif", "/in/scan.tif"},
        NativeCase{"/in/caf\xc3\xa9.tif", "/in/caf\xc3\xa9.tif"},            // UTF-8 é
        NativeCase{"/in/caf\xe9.tif", "/in/caf\xef\xbf\xbd.tif"},            // Latin-1 é
        NativeCase{"\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd"},                  // never UTF-8
        NativeCase{"a\xc0\xafz", "a\xef\xbf\xbd\xef\xbf\xbdz"},              // overlong "/"
        NativeCase{"\xed\xb2\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
        NativeCase{"\xf0\x90\x80\x80.tif", "\xf0\x90\x80\x80.tif"},          // U+10000
        NativeCase{"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        NativeCase{"x\xe2\x82", "x\xef\xbf\xbd\xef\xbf\xbd"},  // cut short at the end
        NativeCase{"\xef\xbf\xbd", "\xef\xbf\xbd"}));          // a real U+FFFD stays one

TEST(NativePathTest, RealFileWithALatin1NameIsListedAndOpened) {
  test::TempDir dir;
  const QByteArray folder = QFile::encodeName(dir.path());
  const QByteArray name = "caf\xe9.tif";
  {
    // The name is created from raw bytes with O_EXCL, so it never passes through QString before
    // the listing reads it.
    const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "tiff", 4), 4);
    ::close(fd);
  }
  const QStringList names = ListFilesInFolder(dir.path(), QStringLiteral("*.tif"));
  ASSERT_EQ(names.size(), 1);
  // The listed name must convert back to the exact bytes on disk, or opening it by that name would
  // fail.
  EXPECT_EQ(Native(names[0]), name);
  const QString path = WithSeparator(dir.path()) + names[0];
  EXPECT_TRUE(IsOpenableFile(path));
  EXPECT_TRUE(FileExists(path));
  // Canonicalising keeps the undecodable name unchanged, adding only the canonical folder and a
  // slash.
  EXPECT_EQ(CanonicalPath(path), CanonicalPath(dir.path()) + QLatin1Char('/') + names[0]);
}

}  // namespace
}  // namespace halcyra
