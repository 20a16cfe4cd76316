// `halcyra --convert` as a user's script runs it: a process of its own, no display, the real
// tools, real files; its exit status, its lines and the JPEGs on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <tiffio.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstddef>

#include "e2e/conversion_fixtures.h"
#include "e2e/convert_process.h"
#include "support/temp_dir.h"

namespace halcyra::test {
namespace {

// In the program and all it starts: memfd_create fails, and so does the creation of a file with
// mode 0700 (only the converter's copy of its metadata module is made so), as under a sandbox
// that leaves the converter no way to load that module.
bool DenyMetadataModule() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_memfd_create, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 3 * 8),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0700, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 2 * 8),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_CREAT, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

class HeadlessConvertTest : public ::testing::Test {
 protected:
  // Runs the program with no display at all (an X platform asked for, and no server to find),
  // a home and settings folder of the test's own, from the test's folder.
  Outcome Convert(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.File(QStringLiteral("config")));
    // As under cron, ssh or `env -i`: no runtime folder, and a TMPDIR of the test's own.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QDir().mkpath(TmpDir());
    env.insert(QStringLiteral("TMPDIR"), TmpDir());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(tree.path());
    process.start(QStringLiteral(HALCYRA_PROGRAM),
                  QStringList{QStringLiteral("--convert")} + arguments);
    return Finished(process);
  }
  QString TmpDir() const { return home.File(QStringLiteral("tmp")); }
  // The settings file the window keeps (its folder is the product's maker).
  QString SettingsFile() const {
    return home.File(QStringLiteral("config/Quenfield/Halcyra Software.conf"));
  }
  // Every file below `folder`, relative to it.
  static QSet<QString> FilesBelow(const QString& folder) {
    QSet<QString> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files.insert(QDir(folder).relativeFilePath(it.next()));
    return files;
  }
  static QByteArray ReadAllOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static QByteArray Hash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
  }
  QString Tiff(const QString& name, int pages = 1, int width = 40) {
    const QString path = tree.File(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteTiff(path, std::vector<FixturePage>(pages, FixturePage{FixturePage::kRgb, width, 30}));
    return path;
  }

  TempDir home;
  TempDir tree;
};

TEST_F(HeadlessConvertTest, WrongCommandLinesSayWhyAndConvertNothing) {
  Tiff(QStringLiteral("a.tif"));
  const struct {
    QStringList arguments;
    const char* says;
  } cases[] = {
      {{}, "needs a file or folder"},
      {{QStringLiteral("--quality"), QStringLiteral("0"), QStringLiteral("a.tif")}, "--quality"},
      {{QStringLiteral("--quality"), QStringLiteral("101"), QStringLiteral("a.tif")}, "--quality"},
      {{QStringLiteral("--jobs"), QStringLiteral("none"), QStringLiteral("a.tif")}, "--jobs"},
      {{QStringLiteral("--existing"), QStringLiteral("merge"), QStringLiteral("a.tif")},
       "--existing"},
      {{QStringLiteral("--keep-folders"), QStringLiteral("a.tif")}, "--keep-folders needs"},
      {{QStringLiteral("--fast"), QStringLiteral("a.tif")}, "fast"},
  };
  for (const auto& c : cases) {
    const Outcome run = Convert(c.arguments);
    EXPECT_EQ(run.status, 2) << S(run);
    EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << S(run);
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << S(run);  // one line
  }
  EXPECT_EQ(FilesBelow(tree.path()), QSet<QString>{QStringLiteral("a.tif")});
}

TEST_F(HeadlessConvertTest, ConvertsBesideTheOriginalsOrIntoTheOutputFolderWithALinePerFile) {
  const QString a = Tiff(QStringLiteral("in/a.tif"), 3);
  Tiff(QStringLiteral("in/deep/b.tif"));
  tree.Write(QStringLiteral("in/notes.txt"), "not a picture");

  Outcome run = Convert({QStringLiteral("in")});
  EXPECT_EQ(run.status, 0) << S(run);
  EXPECT_TRUE(run.out.contains(QStringLiteral("in/a.tif: 3 pages\n"))) << S(run);
  EXPECT_TRUE(run.out.contains(QStringLiteral("in/deep/b.tif: 1 page\n"))) << S(run);
  // The summary comes last.
  EXPECT_TRUE(
      run.out.section(QLatin1Char('\n'), -2)
          .startsWith(QStringLiteral(
              "Done. 4 JPEG files were written beside the originals. 2 files, 4 pages, in ")))
      << S(run);
  EXPECT_TRUE(run.err.contains(QStringLiteral("1 other file left out: it is not a TIFF")))
      << S(run);
  EXPECT_EQ(FilesBelow(tree.File(QStringLiteral("in"))),
            (QSet<QString>{"a.tif", "a.jpg", "a_p2.jpg", "a_p3.jpg", "notes.txt", "deep/b.tif",
                           "deep/b.jpg"}));
  EXPECT_EQ(DecodeJpeg(tree.File(QStringLiteral("in/a_p3.jpg"))).size(), QSize(40, 30));

  // A file given by itself is taken as it is: a JPEG under a TIFF name fails, and is named.
  WriteJpeg(tree.File(QStringLiteral("photo.tif")), 8, 8);
  run = Convert(
      {QStringLiteral("--output"), QStringLiteral("out/new"), a, QStringLiteral("photo.tif")});
  EXPECT_EQ(run.status, 1) << S(run);
  EXPECT_TRUE(run.out.contains(QStringLiteral("in/a.tif: 3 pages\n"))) << S(run);
  EXPECT_TRUE(
      run.err.contains(QStringLiteral("photo.tif: failed: not a TIFF file: it is a JPEG image\n")))
      << S(run);
  EXPECT_TRUE(
      run.out.contains(QStringLiteral("written to ") + tree.File(QStringLiteral("out/new"))))
      << S(run);
  EXPECT_EQ(FilesBelow(tree.File(QStringLiteral("out"))),
            (QSet<QString>{"new/a.jpg", "new/a_p2.jpg", "new/a_p3.jpg"}));
}

// Equal names on three levels keep their folders; without the option they share one folder.
TEST_F(HeadlessConvertTest, KeepFoldersRebuildsTheTreeBelowEachFolderGiven) {
  Tiff(QStringLiteral("2024/scan.tif"));
  Tiff(QStringLiteral("2024/01/scan.tif"), 1, 41);
  Tiff(QStringLiteral("2024/01/b/scan.tif"), 1, 42);
  Tiff(QStringLiteral("2024/01/b/c/scan.tif"), 2, 43);
  const QString loose = Tiff(QStringLiteral("loose/scan-l.tif"));

  Outcome run = Convert({QStringLiteral("--output"), QStringLiteral("kept"),
                         QStringLiteral("--keep-folders"), QStringLiteral("2024"), loose});
  EXPECT_EQ(run.status, 0) << S(run);
  EXPECT_EQ(FilesBelow(tree.File(QStringLiteral("kept"))),
            (QSet<QString>{"scan.jpg", "01/scan.jpg", "01/b/scan.jpg", "01/b/c/scan.jpg",
                           "01/b/c/scan_p2.jpg", "scan-l.jpg"}));
  // Each JPEG is its own input's.
  EXPECT_EQ(DecodeJpeg(tree.File(QStringLiteral("kept/01/scan.jpg"))).width(), 41);
  EXPECT_EQ(DecodeJpeg(tree.File(QStringLiteral("kept/01/b/scan.jpg"))).width(), 42);
  EXPECT_EQ(DecodeJpeg(tree.File(QStringLiteral("kept/01/b/c/scan_p2.jpg"))).width(), 43);

  run = Convert({QStringLiteral("--output"), QStringLiteral("flat"), QStringLiteral("2024")});
  EXPECT_EQ(run.status, 0) << S(run);
  EXPECT_EQ(
      FilesBelow(tree.File(QStringLiteral("flat"))),
      (QSet<QString>{"scan.jpg", "scan (2).jpg", "scan (3).jpg", "scan (4).jpg", "scan_p2.jpg"}));
}

// Paths given are taken as the file system answers them: a name holding a wildcard character
// is a file like any other, and a path that leads nowhere is named and fails alone.
TEST_F(HeadlessConvertTest, PathsGivenAreFilesOfThatExactName) {
  Tiff(QStringLiteral("scan?.tif"), 2);
  Tiff(QStringLiteral("scan*.tif"));
  const Outcome run =
      Convert({QStringLiteral("--output"), QStringLiteral("out"), QStringLiteral("scan?.tif"),
               QStringLiteral("scan*.tif"), QStringLiteral("gone.tif")});
  EXPECT_EQ(run.status, 1) << S(run);
  EXPECT_TRUE(run.out.contains(QStringLiteral("scan?.tif: 2 pages\n"))) << S(run);
  EXPECT_TRUE(run.out.contains(QStringLiteral("scan*.tif: 1 page\n"))) << S(run);
  EXPECT_TRUE(run.err.contains(QStringLiteral("gone.tif: failed: no such file or folder\n")))
      << S(run);
  EXPECT_EQ(FilesBelow(tree.File(QStringLiteral("out"))),
            (QSet<QString>{"scan?.jpg", "scan?_p2.jpg", "scan*.jpg"}));
}

// A sub-folder that cannot be made (a file holds its name) fails that input only, by name; its
// pages never land under another input's name.
TEST_F(HeadlessConvertTest, SubFolderThatCannotBeMadeFailsOnlyItsInput) {
  Tiff(QStringLiteral("tree/a.tif"));
  Tiff(QStringLiteral("tree/01/scan.tif"));
  Tiff(QStringLiteral("tree/02/b.tif"));
  tree.Write(QStringLiteral("out/01"), "a file where the folder would go");
  const Outcome run = Convert({QStringLiteral("--output"), QStringLiteral("out"),
                               QStringLiteral("--keep-folders"), QStringLiteral("tree")});
  EXPECT_EQ(run.status, 1) << S(run);
  EXPECT_TRUE(run.err.contains(QStringLiteral("tree/01/scan.tif: failed: "))) << S(run);
  EXPECT_EQ(FilesBelow(tree.File(QStringLiteral("out"))),
            (QSet<QString>{"01", "a.jpg", "02/b.jpg"}));
  EXPECT_EQ(ReadAllOf(tree.File(QStringLiteral("out/01"))),
            QByteArray("a file where the folder would go"));
}

TEST_F(HeadlessConvertTest, ASecondRunReplacesSkipsOrKeepsBothAsAsked) {
  Tiff(QStringLiteral("in/one.tif"));
  Tiff(QStringLiteral("in/two.tif"), 2);
  const QStringList first = {QStringLiteral("--output"), QStringLiteral("out"),
                             QStringLiteral("--quality"), QStringLiteral("30"),
                             QStringLiteral("in")};
  ASSERT_EQ(Convert(first).status, 0);
  const QString one = tree.File(QStringLiteral("out/one.jpg"));
  const QString two_p2 = tree.File(QStringLiteral("out/two_p2.jpg"));
  const QByteArray one_before = Hash(one);
  const QByteArray two_p2_before = Hash(two_p2);

  const auto again = [&](const char* existing) {
    return Convert({QStringLiteral("--output"), QStringLiteral("out"), QStringLiteral("--quality"),
                    QStringLiteral("95"), QStringLiteral("--existing"),
                    QString::fromLatin1(existing), QStringLiteral("in")});
  };
  // Skip: nothing converted, the old JPEGs byte for byte, and the summary counts them.
  Outcome run = again("skip");
  EXPECT_EQ(run.status, 0) << S(run);
  EXPECT_TRUE(run.out.contains(QStringLiteral("in/one.tif: skipped: its JPEGs exist"))) << S(run);
  EXPECT_TRUE(run.out.contains(QStringLiteral("2 skipped: their JPEGs exist."))) << S(run);
  EXPECT_EQ(Hash(one), one_before);
  EXPECT_EQ(Hash(two_p2), two_p2_before);

  // A multi-page input with a page's JPEG missing is converted again.
  ASSERT_TRUE(QFile::remove(tree.File(QStringLiteral("out/two.jpg"))));
  run = again("skip");
  EXPECT_EQ(run.status, 0) << S(run);
  EXPECT_TRUE(run.out.contains(QStringLiteral("in/two.tif: 2 pages"))) << S(run);
  EXPECT_TRUE(run.out.contains(QStringLiteral("1 skipped: its JPEGs exist."))) << S(run);
  EXPECT_EQ(Hash(one), one_before);
  EXPECT_NE(Hash(two_p2), two_p2_before);

  // Keep both: new names, the old files as they were.
  const QByteArray one_kept = Hash(one);
  run = again("rename");
  EXPECT_EQ(run.status, 0) << S(run);
  EXPECT_EQ(Hash(one), one_kept);
  EXPECT_EQ(FilesBelow(tree.File(QStringLiteral("out"))),
            (QSet<QString>{"one.jpg", "one (2).jpg", "two.jpg", "two (2).jpg", "two_p2.jpg",
                           "two_p2 (2).jpg"}));
  // The new one is of the new quality.
  EXPECT_NE(Hash(tree.File(QStringLiteral("out/one (2).jpg"))), Hash(one));

  // Replace, the default: the old JPEG gives way to one of the new quality (the renamed one
  // differs only by its mark, a comment: the same picture).
  const QImage new_quality = DecodeJpeg(tree.File(QStringLiteral("out/one (2).jpg")));
  run = Convert({QStringLiteral("--output"), QStringLiteral("out"), QStringLiteral("--quality"),
                 QStringLiteral("95"), QStringLiteral("in")});
  EXPECT_EQ(run.status, 0) << S(run);
  EXPECT_NE(Hash(one), one_kept);
  EXPECT_EQ(DecodeJpeg(one), new_quality);
  EXPECT_EQ(FilesBelow(tree.File(QStringLiteral("out"))).size(), 6);
}

// Two inputs of one name into one folder: the second JPEG is renamed, never taken for an
// existing one in skip mode, and its line says where it went. A name with "?" is looked up
// literally: its JPEG exists, so skip keeps it byte for byte.
TEST_F(HeadlessConvertTest, SkipTakesOnlyFilesThisRunDidNotWriteAndLinesNameRenamedJpegs) {
  Tiff(QStringLiteral("a/scan.tif"), 1, 41);
  Tiff(QStringLiteral("b/scan.tif"), 1, 42);
  Tiff(QStringLiteral("what?.tif"));
  tree.Write(QStringLiteral("out/what?.jpg"), "the user's own file");
  const Outcome run =
      Convert({QStringLiteral("--output"), QStringLiteral("out"), QStringLiteral("--existing"),
               QStringLiteral("skip"), QStringLiteral("a/scan.tif"), QStringLiteral("b/scan.tif"),
               QStringLiteral("what?.tif")});
  EXPECT_EQ(run.status, 0) << S(run);
  const QStringList lines = run.out.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 5) << S(run);
  EXPECT_EQ(lines[0], QStringLiteral("a/scan.tif: 1 page")) << S(run);
  EXPECT_EQ(lines[1], QStringLiteral("b/scan.tif: 1 page -> out/scan (2).jpg")) << S(run);
  EXPECT_EQ(lines[2], QStringLiteral("what?.tif: skipped: its JPEGs exist")) << S(run);
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Done. 2 JPEG files were written to "))) << S(run);
  EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" 2 converted, 1 skipped: its JPEGs exist.")))
      << S(run);
  // A good run is silent on stderr and leaves no runtime folder in TMPDIR (only the program's
  // own temporary folder, which stays).
  EXPECT_EQ(run.err, QString()) << S(run);
  EXPECT_EQ(QDir(TmpDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("halcyra-%1").arg(::getuid())});
  EXPECT_EQ(FilesBelow(tree.File(QStringLiteral("out"))),
            (QSet<QString>{"scan.jpg", "scan (2).jpg", "what?.jpg"}));
  EXPECT_EQ(DecodeJpeg(tree.File(QStringLiteral("out/scan.jpg"))).width(), 41);
  EXPECT_EQ(DecodeJpeg(tree.File(QStringLiteral("out/scan (2).jpg"))).width(), 42);
  EXPECT_EQ(ReadAllOf(tree.File(QStringLiteral("out/what?.jpg"))),
            QByteArray("the user's own file"));
}

// A run where something failed does not end with "Done.", and counts every outcome; each name
// printed stays on its line, its control characters written out as `ls -b` does.
TEST_F(HeadlessConvertTest, FailedRunSaysSoLastAndNamesCannotForgeLines) {
  Tiff(QStringLiteral("in/bad\nforged.tif: 1 page.tif"));
  Tiff(QStringLiteral("in/\033[31mred.tif"), 2);
  WriteJpeg(tree.File(QStringLiteral("in/photo\t.tif")), 8, 8);
  const Outcome run =
      Convert({QStringLiteral("--output"), QStringLiteral("out"),
               QStringLiteral("in/bad\nforged.tif: 1 page.tif"),
               QStringLiteral("in/\033[31mred.tif"), QStringLiteral("in/photo\t.tif")});
  EXPECT_EQ(run.status, 1) << S(run);
  const QStringList out = run.out.split(QLatin1Char('\n'));
  ASSERT_EQ(out.size(), 4) << S(run);
  EXPECT_EQ(out[0], QStringLiteral("in/bad\\nforged.tif: 1 page.tif: 1 page")) << S(run);
  EXPECT_EQ(out[1], QStringLiteral("in/\\033[31mred.tif: 2 pages")) << S(run);
  EXPECT_TRUE(out[2].startsWith(QStringLiteral("Finished with failures. 3 JPEG files were ")))
      << S(run);
  EXPECT_TRUE(out[2].endsWith(QStringLiteral(" 3 files, 3 pages, in less than a second. "
                                             "2 converted, 1 failed.")) ||
              out[2].contains(QStringLiteral(" s. 2 converted, 1 failed.")))
      << S(run);
  EXPECT_EQ(run.err,
            QStringLiteral("in/photo\\t.tif: failed: not a TIFF file: it is a JPEG image\n"));
  EXPECT_EQ(
      FilesBelow(tree.File(QStringLiteral("out"))),
      (QSet<QString>{"bad\nforged.tif: 1 page.jpg", "\033[31mred.jpg", "\033[31mred_p2.jpg"}));
}

// A folder given takes every TIFF below it, whatever the names and however deep; what the walk
// cannot look into (a link that leads nowhere, a link back up the tree) is named and fails the
// run.
TEST_F(HeadlessConvertTest, FolderGivenTakesEveryTiffBelowItAndNamesWhatItPassedOver) {
  QString deep = QStringLiteral("in/");
  while (deep.size() < 280) deep += QStringLiteral("a-long-folder-name-of-forty-characters-/");
  const QStringList names = {
      QStringLiteral("in/.hidden.tif"),       QStringLiteral("in/~draft.tif"),
      QStringLiteral("in/what?.tif"),         QStringLiteral("in/odd\001dir/c.tif"),
      QStringLiteral("in/.hidden-dir/d.tif"), deep + QStringLiteral("e.tif")};
  for (int i = 0; i < names.size(); ++i) Tiff(names[i], 1, 40 + i);
  // A Latin-1 name, which is no valid UTF-8.
  Tiff(QStringLiteral("latin.tif"), 1, 50);
  const QByteArray latin = QFile::encodeName(tree.File(QStringLiteral("in/"))) + "caf\xe9.tif";
  ASSERT_EQ(::rename(QFile::encodeName(tree.File(QStringLiteral("latin.tif"))).constData(),
                     latin.constData()),
            0);
  ASSERT_EQ(::symlink("nowhere.tif", QFile::encodeName(tree.File("in/gone.tif")).constData()), 0);
  ASSERT_EQ(::symlink("..", QFile::encodeName(tree.File("in/.hidden-dir/up")).constData()), 0);

  const Outcome run =
      Convert({QStringLiteral("--output"), QStringLiteral("out"), QStringLiteral("in")});
  EXPECT_EQ(run.status, 1) << S(run);
  const QStringList out = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(out.size(), 8) << S(run);
  EXPECT_TRUE(out.last().startsWith(QStringLiteral("Finished with failures. 7 JPEG files were ")))
      << S(run);
  EXPECT_TRUE(out.last().endsWith(QStringLiteral(" 7 converted."))) << S(run);
  EXPECT_TRUE(out.contains(QStringLiteral("in/odd\\001dir/c.tif: 1 page"))) << S(run);
  EXPECT_TRUE(out.contains(QStringLiteral("in/caf\uFFFD.tif: 1 page"))) << S(run);
  EXPECT_EQ(run.err, QStringLiteral("in/gone.tif: passed over: cannot be read: File not found\n"
                                    "in/.hidden-dir/up: passed over: a link to a folder walked "
                                    "already: %1\n")
                         .arg(QDir(tree.File(QStringLiteral("in"))).canonicalPath()))
      << S(run);
  const QStringList jpegs =
      QDir(tree.File(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden);
  // The Latin-1 name's JPEG is there by its bytes, which Qt cannot list.
  const QByteArray latin_jpeg =
      QFile::encodeName(tree.File(QStringLiteral("out/"))) + "caf\xe9.jpg";
  EXPECT_EQ(::access(latin_jpeg.constData(), F_OK), 0) << S(run);
  EXPECT_EQ(jpegs.size(), 6) << S(run);
  for (const char* name : {".hidden.jpg", "~draft.jpg", "what?.jpg", "c.jpg", "d.jpg", "e.jpg"}) {
    EXPECT_TRUE(jpegs.contains(QLatin1String(name))) << name;
  }
  EXPECT_EQ(DecodeJpeg(tree.File(QStringLiteral("out/e.jpg"))).width(), 45);
  QFile::remove(tree.File(QStringLiteral("in/.hidden-dir/up")));
  ::unlink(latin.constData());
  ::unlink(latin_jpeg.constData());
}

// In replace mode a rerun gives the same files as the first run: a JPEG that took another name
// is replaced by the same input's page the next time, and a file the user made under such a
// name is never replaced.
TEST_F(HeadlessConvertTest, ReplaceModeRerunsGiveTheSameFilesAndKeepTheUsersOwn) {
  Tiff(QStringLiteral("a/scan.tif"), 1, 41);
  Tiff(QStringLiteral("b/scan.tif"), 2, 42);
  tree.Write(QStringLiteral("out/scan (2).jpg"), "the user's own file");
  const QStringList arguments = {QStringLiteral("--output"), QStringLiteral("out"),
                                 QStringLiteral("a/scan.tif"), QStringLiteral("b/scan.tif")};
  const QSet<QString> expected = {"scan.jpg", "scan (2).jpg", "scan (3).jpg", "scan_p2.jpg"};
  QByteArray first_b;
  for (int run_number = 1; run_number <= 3; ++run_number) {
    const Outcome run = Convert(arguments);
    EXPECT_EQ(run.status, 0) << S(run);
    EXPECT_TRUE(run.out.startsWith(
        QStringLiteral("a/scan.tif: 1 page\nb/scan.tif: 2 pages; page 1 -> out/scan (3).jpg\n")))
        << S(run);
    EXPECT_EQ(FilesBelow(tree.File(QStringLiteral("out"))), expected) << run_number;
    EXPECT_EQ(ReadAllOf(tree.File(QStringLiteral("out/scan (2).jpg"))),
              QByteArray("the user's own file"));
    EXPECT_EQ(DecodeJpeg(tree.File(QStringLiteral("out/scan.jpg"))).width(), 41);
    EXPECT_EQ(DecodeJpeg(tree.File(QStringLiteral("out/scan (3).jpg"))).width(), 42);
    // The same bytes each time: the mark names the input and page, not the run.
    const QByteArray b = ReadAllOf(tree.File(QStringLiteral("out/scan (3).jpg")));
    if (run_number == 1) first_b = b;
    EXPECT_EQ(b, first_b);
    EXPECT_FALSE(b.contains(QFile::encodeName(tree.path())));
  }
  // A free name comes first: a marked JPEG the user moved further along is left as it is.
  ASSERT_TRUE(QFile::rename(tree.File(QStringLiteral("out/scan (3).jpg")),
                            tree.File(QStringLiteral("out/scan (4).jpg"))));
  const Outcome run = Convert(arguments);
  EXPECT_EQ(run.status, 0) << S(run);
  EXPECT_EQ(
      FilesBelow(tree.File(QStringLiteral("out"))),
      (QSet<QString>{"scan.jpg", "scan (2).jpg", "scan (3).jpg", "scan (4).jpg", "scan_p2.jpg"}));
}

// A TEMP whose path is not valid UTF-8 cannot have the helpers started in it: the run works in
// the user's own runtime folder instead, says so, and converts.
TEST_F(HeadlessConvertTest, TempNotNamedInUtf8IsReplacedAndNamed) {
  Tiff(QStringLiteral("a.tif"));
  const QByteArray temp = QFile::encodeName(home.path()) + "/temp-\xe9";
  ASSERT_EQ(::mkdir(temp.constData(), 0700), 0);
  const QString runtime = home.File(QStringLiteral("runtime"));
  ASSERT_TRUE(QDir().mkpath(runtime));
  ASSERT_TRUE(QFile::setPermissions(
      runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  // The environment is handed on as bytes: a QProcessEnvironment would re-encode the Latin-1
  // byte. It is this test process's own for the start only.
  const std::vector<std::pair<const char*, QByteArray>> variables = {
      {"TEMP", temp},
      {"HOME", QFile::encodeName(home.path())},
      {"XDG_CONFIG_HOME", QFile::encodeName(home.File(QStringLiteral("config")))},
      {"XDG_RUNTIME_DIR", QFile::encodeName(runtime)},
      {"DISPLAY", {}}};
  std::vector<std::pair<const char*, QByteArray>> saved;
  for (const auto& [name, value] : variables) {
    saved.emplace_back(name, qgetenv(name));
    if (value.isEmpty()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
  QProcess process;
  process.setWorkingDirectory(tree.path());
  process.start(QStringLiteral(HALCYRA_PROGRAM),
                {QStringLiteral("--convert"), QStringLiteral("--output"), QStringLiteral("out"),
                 QStringLiteral("a.tif")});
  const bool started = process.waitForStarted(60000);
  for (const auto& [name, value] : saved) {
    if (value.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
  ASSERT_TRUE(started);
  ASSERT_TRUE(process.waitForFinished(60000));
  const QString err = QString::fromLocal8Bit(process.readAllStandardError());
  EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
  EXPECT_TRUE(err.startsWith(QStringLiteral("halcyra: The temporary folder ")) &&
              err.endsWith(QStringLiteral(" is not named in UTF-8, so the helper programs cannot "
                                          "be started there: %1/halcyra is used instead.\n")
                               .arg(runtime)))
      << err.toStdString();
  EXPECT_EQ(DecodeJpeg(tree.File(QStringLiteral("out/a.jpg"))).size(), QSize(40, 30));
  ::rmdir(temp.constData());
}

// A folder below that cannot be listed is named with why, the rest converts, and the run fails.
// As root the program runs as an unprivileged user, so that the permission bits stop it.
TEST_F(HeadlessConvertTest, FolderThatCannotBeListedIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
    GTEST_SKIP() << "setpriv is not installed (util-linux)";
  Tiff(QStringLiteral("in/ok.tif"));
  Tiff(QStringLiteral("in/locked/hidden.tif"));
  const auto open_to_all = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::ExeOther;
  const QString program = tree.File(QStringLiteral("halcyra"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(HALCYRA_PROGRAM), program));
  for (const QString& path : {tree.path(), tree.File(QStringLiteral("in")),
                              tree.File(QStringLiteral("in/ok.tif")), program}) {
    ASSERT_TRUE(QFile::setPermissions(path, open_to_all));
  }
  ASSERT_TRUE(QFile::setPermissions(
      tree.File(QStringLiteral("in/locked")),
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  const QString writable = tree.File(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkpath(writable + QStringLiteral("/out")));
  for (const QString& path : {writable, writable + QStringLiteral("/out")}) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
  }
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  env.remove(QStringLiteral("TEMP"));
  env.insert(QStringLiteral("HOME"), writable);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), writable + QStringLiteral("/config"));
  env.insert(QStringLiteral("TMPDIR"), writable);
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(tree.path());
  process.start(
      QStringLiteral("setpriv"),
      {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
       QStringLiteral("--clear-groups"), program, QStringLiteral("--convert"),
       QStringLiteral("--output"), writable + QStringLiteral("/out"), QStringLiteral("in")});
  ASSERT_TRUE(process.waitForFinished(60000));
  const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
  const QString err = QString::fromLocal8Bit(process.readAllStandardError());
  EXPECT_EQ(process.exitCode(), 1) << out.toStdString() << err.toStdString();
  EXPECT_EQ(err, QStringLiteral("in/locked: passed over: the folder cannot be listed: "
                                "Permission denied\n"))
      << err.toStdString();
  EXPECT_TRUE(out.startsWith(QStringLiteral("in/ok.tif: 1 page\nFinished with failures. ")))
      << out.toStdString();
  EXPECT_EQ(FilesBelow(writable + QStringLiteral("/out")), QSet<QString>{"ok.jpg"});
}

// A page delivered without its metadata is named on its input's line, the last line does not
// say "Done.", and the exit status is 1.
TEST_F(HeadlessConvertTest, PageDeliveredWithAWarningIsNamedAndFailsTheExitStatus) {
  const QString input = Tiff(QStringLiteral("in/m.tif"));
  {
    TIFF* tif = TIFFOpen(QFile::encodeName(input).constData(), "r+");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, "scanned at the office");
    TIFFRewriteDirectory(tif);
    TIFFClose(tif);
  }
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.File(QStringLiteral("config")));
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(tree.path());
  process.setChildProcessModifier([] {
    if (!DenyMetadataModule()) ::_exit(126);
  });
  process.start(QStringLiteral(HALCYRA_PROGRAM),
                {QStringLiteral("--convert"), QStringLiteral("--output"), QStringLiteral("out"),
                 QStringLiteral("in")});
  ASSERT_TRUE(process.waitForFinished(60000));
  const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
  const QString err = QString::fromLocal8Bit(process.readAllStandardError());
  const std::string said = (out + QStringLiteral("--\n") + err).toStdString();
  EXPECT_EQ(process.exitCode(), 1) << said;
  const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << said;
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral(
      "in/m.tif: 1 page; warning: the page's EXIF, XMP and IPTC were not kept: memfd_create: ")))
      << said;
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Finished with warnings. 1 JPEG file was ")))
      << said;
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" 1 converted, 1 with a warning."))) << said;
  EXPECT_EQ(err, QString()) << said;
  EXPECT_EQ(DecodeJpeg(tree.File(QStringLiteral("out/m.jpg"))).size(), QSize(40, 30));
}

// The run never writes the window's settings, yet takes the window's quality and its cap on
// tool runs; one run at a time or two give the same JPEGs.
TEST_F(HeadlessConvertTest, UsesTheWindowsSettingsWithoutChangingThemAndJobsChangeNoByte) {
  for (int i = 0; i < 4; ++i) Tiff(QStringLiteral("in/p%1.tif").arg(i), 1 + i % 3, 40 + i);
  QDir().mkpath(QFileInfo(SettingsFile()).absolutePath());
  {
    QFile settings(SettingsFile());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nSlider1=40\nText1=/nowhere/\nMaxToolRuns=1\n");
  }
  const QByteArray settings_before = Hash(SettingsFile());

  ASSERT_EQ(
      Convert({QStringLiteral("--output"), QStringLiteral("saved"), QStringLiteral("in")}).status,
      0);
  ASSERT_EQ(Convert({QStringLiteral("--output"), QStringLiteral("one"), QStringLiteral("--jobs"),
                     QStringLiteral("1"), QStringLiteral("--quality"), QStringLiteral("40"),
                     QStringLiteral("in")})
                .status,
            0);
  ASSERT_EQ(Convert({QStringLiteral("--output"), QStringLiteral("two"), QStringLiteral("--jobs"),
                     QStringLiteral("2"), QStringLiteral("--quality"), QStringLiteral("40"),
                     QStringLiteral("in")})
                .status,
            0);
  EXPECT_EQ(Hash(SettingsFile()), settings_before);
  const QSet<QString> names = FilesBelow(tree.File(QStringLiteral("one")));
  ASSERT_EQ(names.size(), 1 + 2 + 3 + 1);
  EXPECT_EQ(FilesBelow(tree.File(QStringLiteral("two"))), names);
  EXPECT_EQ(FilesBelow(tree.File(QStringLiteral("saved"))), names);
  for (const QString& name : names) {
    const QByteArray one = Hash(tree.File(QStringLiteral("one/") + name));
    EXPECT_EQ(Hash(tree.File(QStringLiteral("two/") + name)), one) << name.toStdString();
    EXPECT_EQ(Hash(tree.File(QStringLiteral("saved/") + name)), one) << name.toStdString();
  }
}

// Ctrl-C or SIGTERM mid-run stops it as the Stop button does: the helpers end, no partial JPEG
// is left, the job's folder goes, and the status says it was stopped.
TEST_F(HeadlessConvertTest, TerminatedMidRunLeavesWholeJpegsAndNoHelperBehind) {
  const QString temp = home.File(QStringLiteral("temp"));
  ASSERT_TRUE(QDir().mkpath(temp));
  ASSERT_TRUE(QFile::setPermissions(
      temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  WriteTiff(tree.File(QStringLiteral("long.tif")),
            std::vector<FixturePage>(400, FixturePage{FixturePage::kGray, 300, 300}));
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.File(QStringLiteral("config")));
  env.insert(QStringLiteral("TEMP"), temp);
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(tree.path());
  process.start(QStringLiteral(HALCYRA_PROGRAM),
                {QStringLiteral("--convert"), QStringLiteral("--output"), QStringLiteral("out"),
                 QStringLiteral("long.tif")});
  ASSERT_TRUE(process.waitForStarted());
  // Once the first page is delivered the run is well under way.
  const QString first = tree.File(QStringLiteral("out/long.jpg"));
  for (int i = 0; i < 30000 && !QFile::exists(first); ++i) QThread::msleep(1);
  ASSERT_TRUE(QFile::exists(first));
  process.terminate();
  ASSERT_TRUE(process.waitForFinished(30000));
  const QString said = QString::fromLocal8Bit(process.readAllStandardOutput());
  EXPECT_EQ(process.exitCode(), 130) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("Stopped. "))) << said.toStdString();

  const QSet<QString> jpegs = FilesBelow(tree.File(QStringLiteral("out")));
  EXPECT_LT(jpegs.size(), 400);
  for (const QString& name : jpegs) {
    EXPECT_TRUE(name.endsWith(QStringLiteral(".jpg"))) << name.toStdString();
    EXPECT_EQ(DecodeJpeg(tree.File(QStringLiteral("out/") + name)).size(), QSize(300, 300))
        << name.toStdString();
  }
  // No job folder stays, and no helper runs on from it.
  EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
  QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (procs.hasNext()) {
    QFile cmdline(procs.next() + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    EXPECT_FALSE(cmdline.readAll().contains(QFile::encodeName(temp)))
        << procs.filePath().toStdString();
  }
}

}  // namespace
}  // namespace halcyra::test
