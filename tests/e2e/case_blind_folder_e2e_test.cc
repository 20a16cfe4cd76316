// The job delivering into a folder that ignores letter case and has neither permissions nor
// links: a FAT image mounted through FUSE.
#include <sys/mount.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <string>

#include "conversion_job_fixture.h"

namespace halcyra::test {
namespace {

// A fresh FAT image mounted through fusefat on a folder for one test, unmounted at the end.
// `skip_reason()` says why there is no mount when there is none.
class ScopedFatMount {
 public:
  ScopedFatMount(const QString& image, const QString& folder, const QString& options)
      : folder_(folder) {
    if (::geteuid() != 0) {
      skip_reason_ = "mounting a FAT image through FUSE needs root";
      return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      skip_reason_ = "there is no /dev/fuse";
      return;
    }
    const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
    QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.fat"));
    if (mkfs.isEmpty()) mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.fat"), sbin);
    const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
    if (mkfs.isEmpty() || fusefat.isEmpty()) {
      skip_reason_ = "mkfs.fat (dosfstools) or fusefat is not installed";
      return;
    }
    // With everything there, a mount that fails is a failure of the test, not a reason to skip.
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20)) {
      error_ = "cannot make the image file";
      return;
    }
    file.close();
    if (QProcess::execute(mkfs, {image}) != 0) {
      error_ = "mkfs.fat failed";
      return;
    }
    QDir().mkpath(folder);
    if (QProcess::execute(fusefat, {QStringLiteral("-o"), options, image, folder}) != 0) {
      error_ = "fusefat could not mount the image";
      return;
    }
    mounted_ = true;
  }
  ~ScopedFatMount() {
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
  }
  ScopedFatMount(const ScopedFatMount&) = delete;
  ScopedFatMount& operator=(const ScopedFatMount&) = delete;

  bool mounted() const { return mounted_; }
  // Why the mount cannot be tried; empty when it can.
  const std::string& skip_reason() const { return skip_reason_; }
  // Why the mount failed although it could be tried.
  const std::string& error() const { return error_; }

 private:
  QString folder_;
  bool mounted_ = false;
  std::string skip_reason_;
  std::string error_;
};

class CaseBlindFolderTest : public ConversionJobE2ETest,
                            public testing::WithParamInterface<const char*> {};

// a/Scan.tif, b/scan.tif and c/scan.tif give three JPEGs, none replacing another; a second run
// replaces the first run's JPEG, though the folder keeps no permissions to copy.
TEST_P(CaseBlindFolderTest, ThreeSpellingsOfOneNameGiveThreeJpegs) {
  const QString fat = home.filePath(QStringLiteral("fat"));
  ScopedFatMount mount(home.filePath(QStringLiteral("fat.img")), fat, QLatin1String(GetParam()));
  if (!mount.skip_reason().empty()) GTEST_SKIP() << mount.skip_reason();
  ASSERT_TRUE(mount.mounted()) << mount.error();
  for (const char* folder : {"a", "b", "c"}) QDir().mkpath(inputs + QLatin1Char('/') + folder);
  Input(QStringLiteral("a/Scan.tif"), {{FixturePage::kRgb, 31, 9}});
  Input(QStringLiteral("b/scan.tif"), {{FixturePage::kRgb, 32, 9}});
  Input(QStringLiteral("c/scan.tif"), {{FixturePage::kGray, 33, 9}});
  // The same inputs into a folder that tells cases apart give the pictures to expect.
  Run();
  ASSERT_EQ(Messages(), std::vector<QString>{QStringLiteral(
                            "Done.\n\n1 output was renamed so that no file of this run was "
                            "replaced:\nscan.tif -> scan (2).jpg")});
  const QImage a = DecodeJpeg(out + QStringLiteral("/Scan.jpg"));
  const QImage b = DecodeJpeg(out + QStringLiteral("/scan.jpg"));
  const QImage c = DecodeJpeg(out + QStringLiteral("/scan (2).jpg"));
  ASSERT_FALSE(a.isNull() || b.isNull() || c.isNull());

  prompts.records.clear();
  form->Text1->setText(fat + QLatin1Char('/'));
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral(
                            "Done.\n\n2 outputs were renamed so that no file of this run was "
                            "replaced:\nscan.tif -> scan (2).jpg\nscan.tif -> scan (3).jpg")});
  EXPECT_EQ(Entries(fat).size(), 3) << Entries(fat).join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(DecodeJpeg(fat + QStringLiteral("/Scan.jpg")), a);
  EXPECT_EQ(DecodeJpeg(fat + QStringLiteral("/scan (2).jpg")), b);
  EXPECT_EQ(DecodeJpeg(fat + QStringLiteral("/scan (3).jpg")), c);

  // A second run of a/Scan.tif alone, changed meanwhile, replaces the first run's JPEG.
  prompts.records.clear();
  form->ListView1->clear();
  Input(QStringLiteral("a/Scan.tif"), {{FixturePage::kRgb, 41, 7}});
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ExpectJpeg(fat + QStringLiteral("/Scan.jpg"), 41, 7);
  EXPECT_EQ(DecodeJpeg(fat + QStringLiteral("/scan (2).jpg")), b);
  EXPECT_EQ(DecodeJpeg(fat + QStringLiteral("/scan (3).jpg")), c);
  EXPECT_EQ(Entries(fat).size(), 3) << Entries(fat).join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(Entries(temp), QStringList());
}

// With use_ino the file system gives each file a number of its own (its first cluster); without
// it, FUSE numbers each spelling of a name on its own.
INSTANTIATE_TEST_SUITE_P(MountOptions, CaseBlindFolderTest, testing::Values("rw+,use_ino", "rw+"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "OwnInodeNumbers"
                                                              : "NumberPerSpelling");
                         });

}  // namespace
}  // namespace halcyra::test
