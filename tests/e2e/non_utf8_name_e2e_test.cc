// File names are bytes: a name that is not valid UTF-8 (Latin-1 "caf\xe9.tif"), given on the
// command line or found by the folder scan, is converted into a JPEG whose name keeps the byte.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <algorithm>

// Before the job's headers, whose function CommandLine hides the struct of that name.
#include "program/command_line.h"
// Then the rest.
#include "conversion_job_fixture.h"
#include "filelist/folder_scan.h"
#include "program/start_paths.h"
#include "sys/path_helpers.h"

namespace halcyra::test {
namespace {

// The bytes of a file named by its bytes; empty when it cannot be read.
QByteArray ReadNative(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  QByteArray bytes;
  char buffer[65536];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  ::close(fd);
  return bytes;
}

// The names in a folder as bytes (Qt's own listing leaves out names that are not UTF-8).
QList<QByteArray> NativeEntries(const QString& folder) {
  QList<QByteArray> names;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") names.append(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

class NonUtf8NameTest : public ConversionJobE2ETest {
 protected:
  // A TIFF at a path given as bytes: written under a plain name and renamed.
  void WriteTiffAt(const QByteArray& path, const FixturePage& page) {
    const QString plain = home.filePath(QStringLiteral("plain.tif"));
    WriteTiff(plain, {page});
    ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), path.constData()), 0) << path.data();
  }
  void ExpectJpegAt(const QByteArray& path, int width, int height) {
    const QImage image = QImage::fromData(ReadNative(path), "jpeg");
    ASSERT_FALSE(image.isNull()) << path.data();
    EXPECT_EQ(image.size(), QSize(width, height)) << path.data();
  }
  bool Showed(const QString& text) const {
    for (const Seen& s : seen) {
      if (s.text == text) return true;
    }
    return false;
  }
};

TEST_F(NonUtf8NameTest, CommandLinePathIsConvertedUnderItsOwnBytes) {
  const QByteArray native_inputs = QFile::encodeName(inputs);
  const QByteArray tiff = native_inputs + "/caf\xe9.tif";
  WriteTiffAt(tiff, {FixturePage::kRgb, 23, 7});
  const char* argv[] = {"halcyra", tiff.constData()};
  const auto line = ParseCommandLine(ArgumentsOf(2, argv));
  ASSERT_EQ(line.action, CommandLine::Action::kRun);
  OpenStartPaths(*form, line.paths);
  ASSERT_TRUE(QTest::qWaitFor([&] { return RowCount(*form->ListView1) == 1; }, 30000));
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ExpectJpegAt(QFile::encodeName(out) + "/caf\xe9.jpg", 23, 7);
  EXPECT_EQ(NativeEntries(out), QList<QByteArray>{"caf\xe9.jpg"});
  // Shown as well as it can be: the byte that is no character as U+FFFD.
  EXPECT_TRUE(Showed(QStringLiteral("Processing: caf\uFFFD.tif")));
}

TEST_F(NonUtf8NameTest, FolderScanFindsAndConvertsSuchFiles) {
  const QByteArray scans = QFile::encodeName(inputs) + "/scans";
  ASSERT_EQ(::mkdir(scans.constData(), 0755), 0);
  ASSERT_EQ(::mkdir((scans + "/d\xe9p").constData(), 0755), 0);
  WriteTiffAt(scans + "/caf\xe9.tif", {FixturePage::kRgb, 24, 7});
  WriteTiffAt(scans + "/d\xe9p/p\xe9.tif", {FixturePage::kGray, 25, 7});
  WriteTiffAt(scans + "/plain.tif", {FixturePage::kRgb, 26, 7});
  prompts.inputs.push_back(QStringLiteral("tif"));
  prompts.folders.push_back(inputs + QStringLiteral("/scans"));
  PushButton3_Click(*form);
  ASSERT_EQ(RowCount(*form->ListView1), 3);
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  const QByteArray native_out = QFile::encodeName(out);
  ExpectJpegAt(native_out + "/caf\xe9.jpg", 24, 7);
  ExpectJpegAt(native_out + "/p\xe9.jpg", 25, 7);
  ExpectJpegAt(native_out + "/plain.jpg", 26, 7);
  EXPECT_EQ(NativeEntries(out), (QList<QByteArray>{"caf\xe9.jpg", "plain.jpg", "p\xe9.jpg"}));
  // The inputs are still there, unchanged in name.
  struct stat st;
  EXPECT_EQ(::stat((scans + "/d\xe9p/p\xe9.tif").constData(), &st), 0);
}

// The final box names such an input as well as it can: here one whose JPEG clashes.
TEST_F(NonUtf8NameTest, FinalBoxShowsTheNameWithAReplacementCharacter) {
  const QByteArray native_inputs = QFile::encodeName(inputs);
  ASSERT_EQ(::mkdir((native_inputs + "/a").constData(), 0755), 0);
  ASSERT_EQ(::mkdir((native_inputs + "/b").constData(), 0755), 0);
  WriteTiffAt(native_inputs + "/a/caf\xe9.tif", {FixturePage::kRgb, 27, 7});
  WriteTiffAt(native_inputs + "/b/caf\xe9.tif", {FixturePage::kRgb, 28, 7});
  AppendRow(*form->ListView1, PathFromNative(native_inputs + "/a/caf\xe9.tif"));
  AppendRow(*form->ListView1, PathFromNative(native_inputs + "/b/caf\xe9.tif"));
  Run();
  EXPECT_EQ(Messages(),
            std::vector<QString>{QStringLiteral(
                "Done.\n\n1 output was renamed so that no file of this run was replaced:\n"
                "caf\uFFFD.tif -> caf\uFFFD (2).jpg")});
  ExpectJpegAt(QFile::encodeName(out) + "/caf\xe9.jpg", 27, 7);
  ExpectJpegAt(QFile::encodeName(out) + "/caf\xe9 (2).jpg", 28, 7);
}

}  // namespace
}  // namespace halcyra::test
