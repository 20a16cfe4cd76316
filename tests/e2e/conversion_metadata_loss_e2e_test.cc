// A page whose metadata the converter cannot keep is still delivered, and the final box names it;
// under a sandbox that denies the converter its in-memory module file, the job's private folder
// is where the module is loaded from instead, and the metadata is kept.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <tiffio.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstddef>

#include "conversion_job_fixture.h"

namespace halcyra::test {
namespace {

// memfd_create answers EPERM in this process and every program it starts, as under a sandbox's
// seccomp filter. Each test runs in a process of its own.
bool DenyMemfdCreate() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_memfd_create, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Gives every page of the TIFF at `path` an ImageDescription.
void Describe(const QString& path, const char* description) {
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r+");
  ASSERT_NE(tif, nullptr);
  do {
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description);
    TIFFRewriteDirectory(tif);
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
}

// The JPEG's EXIF ImageDescription as exiftool reads it from disk.
QString ExifDescription(const QString& jpeg) {
  QProcess exiftool;
  exiftool.start(QStringLiteral("exiftool"),
                 {QStringLiteral("-s3"), QStringLiteral("-IFD0:ImageDescription"), jpeg});
  exiftool.waitForFinished();
  return QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed();
}

TEST_F(ConversionJobE2ETest, PageDeliveredWithoutItsMetadataIsNamedInTheFinalBox) {
  // The real converter; for page 2 it then says what a converter whose metadata module could not
  // be loaded says, and exits 0 as that converter does.
  const QByteArray real = qgetenv("HALCYRA_BUILD_DIR") + "/tools/page_converter/nconvert";
  Wrap(kNconvertTool, "'" + real +
                          "' \"$@\" || exit $?\n"
                          "case \"$5\" in */quenfield2.tif) echo \"nconvert: $5: warning: the "
                          "page's EXIF, XMP and IPTC were not kept: memfd_create: Operation not "
                          "permitted\" >&2;; esac\n");
  Input(QStringLiteral("multi.tif"),
        {{FixturePage::kRgb, 20, 10}, {FixturePage::kRgb, 30, 20}, {FixturePage::kRgb, 40, 30}});
  Input(QStringLiteral("scan.tif"), {{FixturePage::kRgb, 26, 13}});
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral(
                            "Done.\n\n1 page was converted with a warning:\nmulti.tif page 2: the "
                            "page's EXIF, XMP and IPTC were not kept: memfd_create: Operation not "
                            "permitted")});
  ExpectJpeg(out + QStringLiteral("/multi.jpg"), 20, 10);
  ExpectJpeg(out + QStringLiteral("/multi_p2.jpg"), 30, 20);
  ExpectJpeg(out + QStringLiteral("/multi_p3.jpg"), 40, 30);
  ExpectJpeg(out + QStringLiteral("/scan.jpg"), 26, 13);
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ConversionJobE2ETest, ConverterDeniedItsInMemoryModuleKeepsTheMetadataThroughTheJobFolder) {
  if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
    GTEST_SKIP() << "exiftool is not installed (libimage-exiftool-perl)";
  const QString input = Input(QStringLiteral("scan.tif"), {{FixturePage::kRgb, 26, 13}});
  Describe(input, "scanned at the office");
  // No TMPDIR to fall back on: only the job's own folder is left.
  const QByteArray old_tmpdir = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(home.filePath(QStringLiteral("missing"))));
  ASSERT_TRUE(DenyMemfdCreate());
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ExpectJpeg(out + QStringLiteral("/scan.jpg"), 26, 13);
  EXPECT_EQ(ExifDescription(out + QStringLiteral("/scan.jpg")),
            QStringLiteral("scanned at the office"));
  // The module's copy went with the job folder's own files.
  EXPECT_EQ(Entries(temp), QStringList());
  if (old_tmpdir.isNull()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", old_tmpdir);
  }
}

}  // namespace
}  // namespace halcyra::test
