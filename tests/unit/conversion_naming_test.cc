/*
 * Tests how a conversion names its outputs, reports on the run and places output files. An output
 * folder and an input path give a base name, and each page then gets an optional padded suffix and
 * ".jpg". The report builds the finished message from failures, renamed outputs and page warnings,
 * naming at most ten entries in each list. The file helpers replace a target whole, move across
 * file systems, move only into free names and stage an input by link or copy; each throws
 * RuntimeError when its source is missing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "convert/job_report.h"
#include "convert/output_names.h"
#include "support/temp_dir.h"
#include "sys/output_file.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

// Doubled and trailing slashes in the folder are tidied and only the last extension is dropped. So
// "my.scan.tif" keeps "my.scan", and an input without an extension keeps its whole name.
TEST(ConversionNamingTest, OutputBaseIsFolderAndNameWithoutLastExtension) {
  struct Row {
    const char* folder;
    const char* input;
    const char* base;
  } rows[] = {
      {"/out/", "/x/scan.tif", "/out/scan"},
      {"/out", "/x/scan.tif", "/out/scan"},
      {"/x/", "/x/scan", "/x/scan"},
      {"/x/", "/x/my.scan.tif", "/x/my.scan"},
      {"//srv//share/", "/x/a b.TIFF", "/srv/share/a b"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(OutputBase(QString::fromUtf8(row.folder), QString::fromUtf8(row.input)),
              QString::fromUtf8(row.base))
        << row.input;
  }
}

// Page 1 never gets a suffix. Later pages are zero-padded to the digit count of the page total:
// page 2 of 3 is _p2, page 2 of 12 is _p02, and page 7 of 100 is _p007.
TEST(ConversionNamingTest, LaterPagesGetAPaddedPageNumber) {
  EXPECT_EQ(PageOutputPath(QStringLiteral("/o/scan"), 1, 1), QStringLiteral("/o/scan.jpg"));
  EXPECT_EQ(PageOutputPath(QStringLiteral("/o/scan"), 1, 3), QStringLiteral("/o/scan.jpg"));
  EXPECT_EQ(PageOutputPath(QStringLiteral("/o/scan"), 2, 3), QStringLiteral("/o/scan_p2.jpg"));
  EXPECT_EQ(PageOutputPath(QStringLiteral("/o/scan"), 3, 3), QStringLiteral("/o/scan_p3.jpg"));
  EXPECT_EQ(PageOutputPath(QStringLiteral("/o/scan"), 2, 12), QStringLiteral("/o/scan_p02.jpg"));
  EXPECT_EQ(PageOutputPath(QStringLiteral("/o/scan"), 12, 12), QStringLiteral("/o/scan_p12.jpg"));
  EXPECT_EQ(PageOutputPath(QStringLiteral("/o/scan"), 7, 100), QStringLiteral("/o/scan_p007.jpg"));
}

// The expected order puts shorter names first, so "quenfieldbaaa.tif" with its four-letter tail
// follows "quenfieldzzz.tif".
TEST(ConversionNamingTest, PagesComeInPageOrder) {
  EXPECT_EQ(
      SortedPageNames({QStringLiteral("quenfieldaab.tif"), QStringLiteral("quenfieldbaaa.tif"),
                       QStringLiteral("quenfieldaaa.tif"), QStringLiteral("quenfieldzzz.tif")}),
      (QStringList{QStringLiteral("quenfieldaaa.tif"), QStringLiteral("quenfieldaab.tif"),
                   QStringLiteral("quenfieldzzz.tif"), QStringLiteral("quenfieldbaaa.tif")}));
  EXPECT_EQ(StemOf(QStringLiteral("quenfieldaaa.tif")), QStringLiteral("quenfieldaaa"));
  // Unlike OutputBase, StemOf cuts at the first dot, so "a.b.tif" gives "a"; a name with no dot is
  // its own stem.
  EXPECT_EQ(StemOf(QStringLiteral("a.b.tif")), QStringLiteral("a"));
  EXPECT_EQ(StemOf(QStringLiteral("plain")), QStringLiteral("plain"));
}

// With no failures the message is just "Done.", and the file count of 3 adds nothing.
TEST(ConversionReportTest, DoneAloneWhenEverythingWorked) {
  EXPECT_EQ(DoneMessage({}, 3), QStringLiteral("Done."));
}

// There are twelve failures against 20 files. The header counts all twelve, the first ten are
// listed one per line, and a reason follows the name after ": " only when it is not empty. The
// last two are summed up as "... and 2 more".
TEST(ConversionReportTest, NamesUpToTenFailuresWithTheirReasons) {
  QList<FailedInput> failures;
  for (int i = 1; i <= 12; ++i) {
    failures.append(
        {QStringLiteral("f%1.tif").arg(i), i == 1 ? QStringLiteral("Not a TIFF") : QString()});
  }
  const QString text = DoneMessage(failures, 20);
  EXPECT_TRUE(
      text.startsWith(QStringLiteral("Done.\n\n12 of 20 files could not be converted:\n"
                                     "f1.tif: Not a TIFF\nf2.tif\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nf10.tif\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("f11.tif")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\n... and 2 more")));
  // One file takes the singular "file", and a failure without a reason is just the bare name.
  EXPECT_EQ(DoneMessage({{QStringLiteral("a.tif"), {}}}, 1),
            QStringLiteral("Done.\n\n1 of 1 file could not be converted:\na.tif"));
}

TEST(ConversionReportTest, NamesThePagesDeliveredWithAWarning) {
  // ConverterWarning returns the text after a leading "warning: " and an empty string for any
  // other text or for none.
  EXPECT_EQ(ConverterWarning(QStringLiteral("warning: the page's EXIF, XMP and IPTC were not "
                                            "kept: memfd_create: Operation not permitted")),
            QStringLiteral("the page's EXIF, XMP and IPTC were not kept: memfd_create: Operation "
                           "not permitted"));
  EXPECT_EQ(ConverterWarning(QStringLiteral("cannot read this page")), QString());
  EXPECT_EQ(ConverterWarning(QString()), QString());
  // With a page total of 1 the warning names only the file; with page 2 of 3 it adds "page 2"
  // after the file name.
  const QList<PageWarning> warnings = {
      {QStringLiteral("scan.tif"), 1, 1, QStringLiteral("lost A")},
      {QStringLiteral("multi.tif"), 2, 3, QStringLiteral("lost B")}};
  // The sections come in a fixed order (failures, renamed outputs, warned pages), each after a
  // blank line. A renamed entry pairs the input's path with the new file name.
  EXPECT_EQ(DoneMessage({{QStringLiteral("bad.tif"), QStringLiteral("Not a TIFF")}}, 3,
                        {{QStringLiteral("b/scan.tif"), QStringLiteral("scan (2).jpg")}}, warnings),
            QStringLiteral("Done.\n\n1 of 3 files could not be converted:\nbad.tif: Not a TIFF"
                           "\n\n1 output was renamed so that no file of this run was replaced:"
                           "\nb/scan.tif -> scan (2).jpg"
                           "\n\n2 pages were converted with a warning:\nscan.tif: lost A"
                           "\nmulti.tif page 2: lost B"));
  // With eleven warnings, as with failures, ten are named and the eleventh becomes "... and 1
  // more".
  QList<PageWarning> many;
  for (int i = 1; i <= 11; ++i) many.append({QStringLiteral("f.tif"), i, 11, QStringLiteral("w")});
  const QString text = DoneMessage({}, 1, {}, many);
  EXPECT_TRUE(text.startsWith(
      QStringLiteral("Done.\n\n11 pages were converted with a warning:\nf.tif page 1: w\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nf.tif page 10: w\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("page 11")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\n... and 1 more")));
}

// The listing includes hidden files, so a single entry shows that nothing besides the target is
// left in the folder.
TEST(ConversionOutputFileTest, ReplacesTheTargetWhole) {
  test::TempDir dir;
  const QString source = dir.Write(QStringLiteral("new.jpg"), "new picture");
  const QString target = dir.Write(QStringLiteral("out/scan.jpg"), "old");
  ReplaceFileAtomically(source, target);
  QFile out(target);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(out.readAll(), QByteArray("new picture"));
  EXPECT_EQ(QDir(dir.File(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("scan.jpg")});
}

// A missing source throws and leaves the target's bytes as they were. A target whose folder does
// not exist also throws instead of getting that folder made.
TEST(ConversionOutputFileTest, FailedCopyLeavesTheOldTargetAlone) {
  test::TempDir dir;
  const QString target = dir.Write(QStringLiteral("scan.jpg"), "old");
  EXPECT_THROW(ReplaceFileAtomically(dir.File(QStringLiteral("missing.jpg")), target),
               RuntimeError);
  QFile out(target);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(out.readAll(), QByteArray("old"));
  const QString source = dir.Write(QStringLiteral("new.jpg"), "new");
  EXPECT_THROW(ReplaceFileAtomically(source, dir.File(QStringLiteral("no/such/scan.jpg"))),
               RuntimeError);
}

// Gives "<missing>" when the file cannot be opened, so a failed comparison shows whether the file
// was absent or held other bytes.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(ConversionOutputFileTest, MoveReplacesTheTargetOnOneOrAcrossFileSystems) {
  test::TempDir dir;
  const QString target = dir.Write(QStringLiteral("out/scan.jpg"), "old");
  MoveReplacing(dir.Write(QStringLiteral("page.jpg"), "new"), target);
  EXPECT_EQ(Contents(target), QByteArray("new"));
  // Across file systems the rename fails and the copy serves.
  QTemporaryDir other(QStringLiteral("/dev/shm/halcyra-test-XXXXXX"));
  // The folder under /dev/shm serves as the second file system; when it cannot be made, only the
  // same-file-system move is checked.
  if (other.isValid()) {
    const QString source = other.filePath(QStringLiteral("page.jpg"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("from afar");
    file.close();
    MoveReplacing(source, target);
    EXPECT_EQ(Contents(target), QByteArray("from afar"));
  }
  // After both moves the out folder holds only the target, so no staging file is left behind.
  EXPECT_EQ(QDir(dir.File(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("scan.jpg")});
}

// A name chosen to avoid a clash is only ever taken when free: whatever is there stays, byte
// for byte and link for link, on one file system or across two.
TEST(ConversionOutputFileTest, MoveIfFreeNeverReplacesWhatIsThere) {
  test::TempDir dir;
  QTemporaryDir other(QStringLiteral("/dev/shm/halcyra-test-XXXXXX"));
  QStringList sources{dir.path()};
  if (other.isValid()) sources << other.path();
  // The checks run once with the source beside the target and, when /dev/shm was usable, once more
  // from the other file system. Each round rebuilds out and removes it at the end.
  for (const QString& from : sources) {
    SCOPED_TRACE(from.toStdString());
    const QString out = dir.Mkdir(QStringLiteral("out"));
    const QString users = dir.Write(QStringLiteral("out/scan (2).jpg"), "the user's");
    const QString dangling = out + QStringLiteral("/scan (3).jpg");
    // A dangling link counts as taken: the test later checks that its target was never created
    // through it.
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("nowhere")), dangling));
    const QString source = from + QStringLiteral("/page.jpg");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new picture");
    file.close();

    // Both refusals return false and leave the source in place, as the check below confirms.
    EXPECT_FALSE(MoveIfFree(source, users));
    EXPECT_FALSE(MoveIfFree(source, dangling));
    EXPECT_EQ(Contents(users), QByteArray("the user's"));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("nowhere"))));
    EXPECT_EQ(Contents(source), QByteArray("new picture"));

    const QString free = out + QStringLiteral("/scan (4).jpg");
    EXPECT_TRUE(MoveIfFree(source, free));
    EXPECT_EQ(Contents(free), QByteArray("new picture"));
    // QDir::System also lists broken links, so exactly these three entries means nothing else was
    // created.
    EXPECT_EQ(
        QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral("scan (2).jpg"), QStringLiteral("scan (3).jpg"),
                     QStringLiteral("scan (4).jpg")}));
    // A missing source throws RuntimeError instead of returning false.
    EXPECT_THROW(
        MoveIfFree(dir.File(QStringLiteral("missing.jpg")), out + QStringLiteral("/scan (5).jpg")),
        RuntimeError);
    ASSERT_TRUE(QDir(out).removeRecursively());
  }
}

TEST(ConversionOutputFileTest, StagedNameLeavesTheInputAloneWhenRemoved) {
  test::TempDir dir;
  const QString input = dir.Write(QStringLiteral("in/scan.tif"), "pages");
  const QString staged = dir.Write(QStringLiteral("work/staged.tif"), "stale");
  // The stale staged file is replaced. Removing the staged name afterwards must leave the input's
  // bytes intact, whether a link or a copy was made.
  LinkOrCopy(input, staged);
  EXPECT_EQ(Contents(staged), QByteArray("pages"));
  ASSERT_TRUE(QFile::remove(staged));
  EXPECT_EQ(Contents(input), QByteArray("pages"));
  // A missing input throws even though the staged name already exists.
  EXPECT_THROW(LinkOrCopy(dir.File(QStringLiteral("in/none.tif")), staged), RuntimeError);
}

}  // namespace
}  // namespace halcyra
