// The job on the paths where files get lost: damaged inputs, name clashes, links, full and
// read-only disks, stale folders, two copies at once and a close mid-run.
#include <sys/file.h>
#include <sys/mount.h>
#include <tiffio.h>
#include <unistd.h>

#include <QProcess>
#include <QThread>
#include <cmath>
#include <cstring>
#include <vector>

#include "conversion_job_fixture.h"
#include "sys/job_folder.h"
#include "unit/scoped_tmpfs.h"

namespace halcyra::test {
namespace {

// Little-endian fields, byte by byte.
uint32_t Get(const QByteArray& b, qsizetype at, int size) {
  uint32_t v = 0;
  // Get builds the value from the highest byte down, so the two bytes 0x34 0x12 at `at` with size
  // 2 give 0x12 first, then 0x1200 | 0x34 = 0x1234.
  for (int k = size - 1; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b.at(at + k));
  return v;
}
uint32_t Get32(const QByteArray& b, qsizetype at) { return Get(b, at, 4); }
// Only two bytes are read, so the narrowing cast to uint16_t loses nothing.
uint16_t Get16(const QByteArray& b, qsizetype at) { return static_cast<uint16_t>(Get(b, at, 2)); }
void Put(QByteArray& b, qsizetype at, uint32_t v, int size) {
  // Put writes the lowest byte first, the mirror of Get: 0x1234 with size 2 becomes 0x34 then
  // 0x12.
  for (int k = 0; k < size; ++k) b[at + k] = static_cast<char>(v >> (8 * k) & 0xff);
}
void Put32(QByteArray& b, qsizetype at, uint32_t v) { Put(b, at, v, 4); }
void Put16(QByteArray& b, qsizetype at, uint16_t v) { Put(b, at, v, 2); }

// The offset of directory `index` (from 0) of a little-endian classic TIFF.
qsizetype DirectoryOffset(const QByteArray& bytes, int index) {
  // A classic TIFF header holds the first directory's offset at byte 4.
  qsizetype at = Get32(bytes, 4);
  // A directory is a 2-byte entry count, 12 bytes per entry, then the 4-byte offset of the next
  // one; a directory at 8 with 15 entries has its next offset at 8 + 2 + 180 = 190. Index 0
  // returns the header's offset without looping.
  for (int i = 0; i < index; ++i) at = Get32(bytes, at + 2 + 12 * Get16(bytes, at));
  return at;
}

// Makes directory `index` unreadable (every entry an unknown tag) but keeps the chain.
void DamageDirectory(const QString& path, int index) {
  QByteArray bytes = ReadAll(path);
  const qsizetype at = DirectoryOffset(bytes, index);
  // Only each entry's 2-byte tag is overwritten; types, counts, values and the next-directory
  // offset after the entries stay as they were, so the chain to later pages is kept while this
  // page loses every tag it needs.
  for (int e = 0; e < Get16(bytes, at); ++e) Put16(bytes, at + 2 + 12 * e, 0xfff0);
  WriteAll(path, bytes);
}

// Points every strip of directory `index` past the end of the file.
void DamageStrips(const QString& path, int index) {
  QByteArray bytes = ReadAll(path);
  const qsizetype at = DirectoryOffset(bytes, index);
  for (int e = 0; e < Get16(bytes, at); ++e) {
    const qsizetype entry = at + 2 + 12 * e;
    // An entry holds its tag at +0, type at +2, count at +4 and value or value offset at +8.
    if (Get16(bytes, entry) != 273) continue;  // StripOffsets, LONG
    const uint32_t count = Get32(bytes, entry + 4);
    // One LONG fits in the entry's 4 value bytes, so a count of 1 means the offset sits at entry +
    // 8; a larger count means entry + 8 holds where the array of offsets begins.
    const qsizetype values = count == 1 ? entry + 8 : Get32(bytes, entry + 8);
    for (uint32_t k = 0; k < count; ++k) Put32(bytes, values + 4 * k, 0x7ffffff0u);
  }
  WriteAll(path, bytes);
}

std::vector<FixturePage> Pages(int count, int width = 20) {
  std::vector<FixturePage> pages;
  // Page k (from 1) is width + k wide and 10 + k high, so Pages(5) runs from 21x11 to 25x15 and
  // Pages(5, 40) from 41x11 to 45x15; the tests tell pages apart by these sizes.
  for (int k = 1; k <= count; ++k) pages.push_back({FixturePage::kRgb, width + k, 10 + k});
  return pages;
}

// Effective user id 0, as mount(2) needs.
bool IsRoot() { return ::geteuid() == 0; }

// A smooth picture that crosses mid-gray every few pixels, as a photograph does.
int SmoothAt(int x, int y) {
  // sin times cos stays within -1..1, so values run from 28 to 228 and fit a byte; at x = 0 the
  // sine is 0 and the whole first column is 128.
  return static_cast<int>(std::lround(128 + 100 * std::sin(x * 0.21) * std::cos(y * 0.17)));
}

// Two gray pages of SampleFormat signed that both hold the smooth picture: the first of 8 bits,
// shown as its raw bytes, the second of 16 bits, whose values around 0 are shown shifted by half
// their range.
void WriteSignedPages(const QString& path, int width, int height) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  ASSERT_NE(tiff, nullptr);
  for (int page = 0; page < 2; ++page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page == 0 ? 8 : 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    std::vector<uint8_t> row(static_cast<size_t>(width));
    std::vector<int16_t> wide(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The 8-bit page stores the smooth value's byte as it is, which read as signed is negative
        // above 127.
        row[x] = static_cast<uint8_t>(SmoothAt(x, y));
        // Centred on 0 and scaled by 257, the values span -25700..25700 and fit int16; shifted by
        // 32768 and divided by 257 they come back within half a level, e.g. 200 gives 18504, then
        // 51272, then about 199.5.
        wide[x] = static_cast<int16_t>((SmoothAt(x, y) - 128) * 257);
      }
      // TIFFWriteScanline takes an untyped buffer, so each page hands over the buffer of its own
      // sample size.
      void* data = page == 0 ? static_cast<void*>(row.data()) : static_cast<void*>(wide.data());
      ASSERT_EQ(TIFFWriteScanline(tiff, data, static_cast<uint32_t>(y), 0), 1);
    }
    // Ends this page's directory so the next loop starts page 2.
    ASSERT_EQ(TIFFWriteDirectory(tiff), 1);
  }
  TIFFClose(tiff);
}

// PSNR of a gray JPEG against the smooth picture; 0 when it cannot be read.
double SmoothPsnr(const QString& path) {
  // Converting a null image gives a null image, so the check after it also catches an unreadable
  // file.
  const QImage image = DecodeJpeg(path).convertToFormat(QImage::Format_Grayscale8);
  if (image.isNull()) return 0;
  double squared = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const double d = qGray(image.pixel(x, y)) - SmoothAt(x, y);
      squared += d * d;
    }
  }
  // The error is averaged over the JPEG's own size, which the caller checks against the written
  // size with ExpectJpeg.
  const double mse = squared / (image.width() * image.height());
  // With 255² over MSE, an MSE of 65 gives 10 × log10(1000) = 30 dB, the bar the test sets; an
  // exact match gives 99 in place of an infinite value.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class ConversionFaultsTest : public ConversionJobE2ETest {};

TEST_F(ConversionFaultsTest, DamagedPageOfSeveralLosesOnlyThatPage) {
  const QString chain = Input(QStringLiteral("chain.tif"), Pages(5));
  // Page 3 of chain.tif has no usable tags; page 3 of data.tif keeps its tags but its strips lie
  // past the file's end.
  DamageDirectory(chain, 2);
  const QString data = Input(QStringLiteral("data.tif"), Pages(5, 40));
  DamageStrips(data, 2);
  Run();

  const std::vector<QString> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  // The reasons after "page 3: " are not fixed here, only that each file is named with its page.
  EXPECT_TRUE(messages[0].startsWith(
      QStringLiteral("Done.\n\n2 of 2 files could not be converted:\nchain.tif: page 3: ")))
      << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("\ndata.tif: page 3: ")))
      << messages[0].toStdString();
  for (const QString& base : {QStringLiteral("chain"), QStringLiteral("data")}) {
    const int width = base == QLatin1String("chain") ? 20 : 40;
    // Page k is width + k by 10 + k, so chain's first page is 21x11 and data's 41x11.
    ExpectJpeg(out + QLatin1Char('/') + base + QStringLiteral(".jpg"), width + 1, 11);
    ExpectJpeg(out + QLatin1Char('/') + base + QStringLiteral("_p2.jpg"), width + 2, 12);
    EXPECT_FALSE(QFile::exists(out + QLatin1Char('/') + base + QStringLiteral("_p3.jpg")));
    ExpectJpeg(out + QLatin1Char('/') + base + QStringLiteral("_p4.jpg"), width + 4, 14);
    ExpectJpeg(out + QLatin1Char('/') + base + QStringLiteral("_p5.jpg"), width + 5, 15);
  }
  // Two files of four delivered pages each.
  EXPECT_EQ(Entries(out).size(), 8);
  // The job's folder in TEMP is removed also when pages fail.
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ConversionFaultsTest, OutputsOfOneRunNeverReplaceEachOtherOrAnInput) {
  // Each pair below claims one output name: the same name in two folders, .tif and .tiff, and page
  // 2 of multi.tif against multi_p2.tif.
  QDir().mkpath(inputs + QStringLiteral("/a"));
  QDir().mkpath(inputs + QStringLiteral("/b"));
  Input(QStringLiteral("a/scan.tif"), {{FixturePage::kRgb, 11, 5}});
  Input(QStringLiteral("b/scan.tif"), {{FixturePage::kRgb, 12, 5}});
  Input(QStringLiteral("x.tif"), {{FixturePage::kRgb, 13, 5}});
  Input(QStringLiteral("x.tiff"), {{FixturePage::kRgb, 14, 5}});
  Input(QStringLiteral("multi.tif"), Pages(3));
  Input(QStringLiteral("multi_p2.tif"), {{FixturePage::kRgb, 15, 5}});
  // A JPEG of an earlier run is replaced as usual.
  WriteAll(out + QStringLiteral("/scan.jpg"), "old run");
  Run();

  // The input listed first keeps the plain name and the next one gets " (2)".
  ExpectJpeg(out + QStringLiteral("/scan.jpg"), 11, 5);
  ExpectJpeg(out + QStringLiteral("/scan (2).jpg"), 12, 5);
  ExpectJpeg(out + QStringLiteral("/x.jpg"), 13, 5);
  ExpectJpeg(out + QStringLiteral("/x (2).jpg"), 14, 5);
  // 22x12 is page 2 of Pages(3), so the page of multi.tif keeps the name and multi_p2.tif is the
  // one renamed.
  ExpectJpeg(out + QStringLiteral("/multi_p2.jpg"), 22, 12);
  ExpectJpeg(out + QStringLiteral("/multi_p2 (2).jpg"), 15, 5);
  // 2 scans, 2 x, 3 pages of multi and multi_p2 (2): the old scan.jpg was replaced, not kept
  // beside them.
  EXPECT_EQ(Entries(out).size(), 8);
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral(
                            "Done.\n\n3 outputs were renamed so that no file of this run was "
                            "replaced:\nscan.tif -> scan (2).jpg\nx.tiff -> x (2).jpg\n"
                            "multi_p2.tif -> multi_p2 (2).jpg")});
}

TEST_F(ConversionFaultsTest, RenamedOutputNeverReplacesAFileAlreadyThere) {
  QDir().mkpath(inputs + QStringLiteral("/a"));
  QDir().mkpath(inputs + QStringLiteral("/b"));
  Input(QStringLiteral("a/scan.tif"), {{FixturePage::kRgb, 11, 5}});
  Input(QStringLiteral("b/scan.tif"), {{FixturePage::kRgb, 12, 5}});
  // The user's own files under the names a clash would choose next: a picture and a link.
  const QByteArray users = "the user's own scan (2)";
  WriteAll(out + QStringLiteral("/scan (2).jpg"), users);
  const QString elsewhere = home.filePath(QStringLiteral("elsewhere.jpg"));
  WriteAll(elsewhere, "elsewhere");
  ASSERT_TRUE(QFile::link(elsewhere, out + QStringLiteral("/scan (3).jpg")));
  // A JPEG of an earlier run under the first-choice name is replaced as before.
  WriteAll(out + QStringLiteral("/scan.jpg"), "old run");
  Run();

  // Neither the user's file nor the link's target is touched, and the link itself stays a link.
  EXPECT_EQ(ReadAll(out + QStringLiteral("/scan (2).jpg")), users);
  EXPECT_EQ(QFileInfo(out + QStringLiteral("/scan (3).jpg")).symLinkTarget(), elsewhere);
  EXPECT_EQ(ReadAll(elsewhere), QByteArray("elsewhere"));
  ExpectJpeg(out + QStringLiteral("/scan.jpg"), 11, 5);
  // Names (2) and (3) are taken, so the clash moves on to (4).
  ExpectJpeg(out + QStringLiteral("/scan (4).jpg"), 12, 5);
  EXPECT_EQ(Entries(out).size(), 4);
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral(
                            "Done.\n\n1 output was renamed so that no file of this run was "
                            "replaced:\nscan.tif -> scan (4).jpg")});
}

// A name as long as the file system allows, delivered to another file system than TEMP's (the
// copy's temporary neighbour must fit beside it), also when renamed.
TEST_F(ConversionFaultsTest, LongOutputNameIsDeliveredAcrossFileSystems) {
  const QString other = home.filePath(QStringLiteral("other"));
  ASSERT_TRUE(QDir().mkpath(other));
  ScopedTmpfs mount(other, "size=1m");
  // Without a second file system the test cannot cross one and is skipped.
  if (!mount.mounted()) GTEST_SKIP() << mount.skip_reason();
  form->Text1->setText(other + QLatin1Char('/'));
  const QString name(246, QLatin1Char('n'));  // "name.jpg" is 250 bytes, "name (3).jpg" 254
  QDir().mkpath(inputs + QStringLiteral("/a"));
  QDir().mkpath(inputs + QStringLiteral("/b"));
  Input(QStringLiteral("a/") + name + QStringLiteral(".tif"), {{FixturePage::kRgb, 17, 9}});
  Input(QStringLiteral("b/") + name + QStringLiteral(".tif"), {{FixturePage::kRgb, 18, 9}});
  // Taking (2) makes the clash land on (3), the longest name the test uses.
  WriteAll(other + QLatin1Char('/') + name + QStringLiteral(" (2).jpg"), "the user's");
  Run();

  EXPECT_EQ(Messages(),
            std::vector<QString>{
                QStringLiteral("Done.\n\n1 output was renamed so that no file of this run was "
                               "replaced:\n%1.tif -> %1 (3).jpg")
                    .arg(name)});
  ExpectJpeg(other + QLatin1Char('/') + name + QStringLiteral(".jpg"), 17, 9);
  ExpectJpeg(other + QLatin1Char('/') + name + QStringLiteral(" (3).jpg"), 18, 9);
  EXPECT_EQ(ReadAll(other + QLatin1Char('/') + name + QStringLiteral(" (2).jpg")),
            QByteArray("the user's"));
  // Only the three JPEGs: no temporary neighbour of a copy is left behind.
  EXPECT_EQ(Entries(other).size(), 3);
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ConversionFaultsTest, InputNamedLikeAnOutputIsNeverWritten) {
  // With Option2 checked the JPEG goes beside its input, as the expectation in the inputs folder
  // shows.
  form->Option2->setChecked(true);
  const QString tiff_named_jpg = inputs + QStringLiteral("/x.jpg");
  // A TIFF named .jpg, whose output would take its own name.
  WriteTiff(tiff_named_jpg, {{FixturePage::kRgb, 16, 8}});
  const QByteArray original = ReadAll(tiff_named_jpg);
  AppendRow(*form->ListView1, tiff_named_jpg);
  Run();
  EXPECT_EQ(ReadAll(tiff_named_jpg), original);
  ExpectJpeg(inputs + QStringLiteral("/x (2).jpg"), 16, 8);
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral(
                            "Done.\n\n1 output was renamed so that no file of this run was "
                            "replaced:\nx.jpg -> x (2).jpg")});
}

TEST_F(ConversionFaultsTest, RelativeLinkIsConvertedFromTheFileItLeadsTo) {
  QDir().mkpath(inputs + QStringLiteral("/orig"));
  QDir().mkpath(inputs + QStringLiteral("/links"));
  WriteTiff(inputs + QStringLiteral("/orig/x.tif"), Pages(2));
  // The relative target is read from the links folder, so "../orig/x.tif" leads to
  // inputs/orig/x.tif whatever the working folder is.
  ASSERT_EQ(::symlink("../orig/x.tif", QFile::encodeName(inputs + "/links/x.tif").constData()), 0);
  AppendRow(*form->ListView1, inputs + QStringLiteral("/links/x.tif"));
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ExpectJpeg(out + QStringLiteral("/x.jpg"), 21, 11);
  ExpectJpeg(out + QStringLiteral("/x_p2.jpg"), 22, 12);
}

// Signed pages are read by one rule, split and converted: 8-bit samples as their raw bytes,
// 16-bit ones as signed values shifted by half their range.
TEST_F(ConversionFaultsTest, SignedPagesComeOutAsTheirPicture) {
  const QString path = inputs + QStringLiteral("/signed.tif");
  // Eight rows per strip make eight strips per page.
  WriteSignedPages(path, 96, 64);
  AppendRow(*form->ListView1, path);
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  for (const QString& name : {QStringLiteral("signed.jpg"), QStringLiteral("signed_p2.jpg")}) {
    ExpectJpeg(out + QLatin1Char('/') + name, 96, 64, true);
    // 30 dB allows a mean squared error of about 65, near 8 levels per pixel.
    EXPECT_GE(SmoothPsnr(out + QLatin1Char('/') + name), 30.0) << name.toStdString();
  }
}

// Every page comes out, numbered in document order. One tool run per page makes a file of
// more pages than three letters can name (26^3 + 1) take minutes, so that size runs when asked
// for (HALCYRA_LONG_TESTS=1); the splitter's own tests split 20,000 pages every time.
TEST_F(ConversionFaultsTest, EveryPageOfALongFileComesOutInOrder) {
  const bool long_run = qEnvironmentVariableIntValue("HALCYRA_LONG_TESTS") == 1;
  // 150 still has three digits, so zero padding and the step from p99 to p100 are checked on every
  // run.
  const int count = long_run ? 26 * 26 * 26 + 1 : 150;
  const QString path = inputs + QStringLiteral("/many.tif");
  std::vector<FixturePage> pages;
  // Sizes cycle with periods 7 and 5, so neighbouring pages differ and a page out of place shows
  // the wrong size; page 10 is 4x1.
  for (int k = 1; k <= count; ++k) pages.push_back({FixturePage::kGray, 1 + k % 7, 1 + k % 5});
  WriteTiff(path, pages);
  AppendRow(*form->ListView1, path);
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  EXPECT_EQ(Entries(out).size(), count);
  // The page number is padded to the digits of the count: with 150 pages, page 2 is many_p002.jpg.
  const int digits = static_cast<int>(QString::number(count).size());
  for (int k : {1, 2, 9, 10, 99, 100, count - 1, count}) {
    const QString name = k == 1 ? QStringLiteral("many.jpg")
                                : QStringLiteral("many_p%1.jpg").arg(k, digits, 10, QChar('0'));
    ExpectJpeg(out + QLatin1Char('/') + name, 1 + k % 7, 1 + k % 5, true);
  }
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ConversionFaultsTest, FullOutputDiskKeepsTheOldFileAndSaysDiskFull) {
  if (!IsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
  const QString small = home.filePath(QStringLiteral("small"));
  ASSERT_TRUE(QDir().mkpath(small));
  // A 64k tmpfs is small enough to fill in a few writes.
  ASSERT_EQ(::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k"), 0)
      << std::strerror(errno);
  const QString old_jpeg = small + QStringLiteral("/big.jpg");
  WriteAll(old_jpeg, QByteArray(20000, 'o'));
  // Fill the rest of the file system.
  WriteAll(small + QStringLiteral("/filler"), QByteArray(44 * 1024, 'f'));
  QFile filler(small + QStringLiteral("/filler2"));
  ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
  // Writes of 1k go on until one falls short or a flush fails; the flush makes a full disk show
  // here rather than at close.
  while (filler.write(QByteArray(1024, 'f')) == 1024 && filler.flush()) {
  }
  filler.close();
  form->Text1->setText(small + QLatin1Char('/'));
  Input(QStringLiteral("big.tif"), {{FixturePage::kRgb, 300, 200}});
  Run();

  const std::vector<QString> messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(),
            QStringLiteral("Done.\n\n1 of 1 file could not be converted:\nbig.tif: Disk full"));
  // The earlier JPEG of the same name is kept whole when the new one cannot be written.
  EXPECT_EQ(ReadAll(old_jpeg), QByteArray(20000, 'o'));
  QStringList left = Entries(small);
  left.sort();
  // No partial JPEG or temporary file is left next to them.
  EXPECT_EQ(left, (QStringList{QStringLiteral("big.jpg"), QStringLiteral("filler"),
                               QStringLiteral("filler2")}));
  ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ConversionFaultsTest, StaleJobFolderIsRemovedARunningOneIsNot) {
  // Left by a killed run: its lock is free.
  const QString stale = temp + QStringLiteral("/halcyra-pages-stale1");
  ASSERT_TRUE(QDir().mkpath(stale));
  // The lock file carries the mark but no process holds it, as after a killed run.
  WriteAll(stale + QStringLiteral("/.lock"), kJobLockMark);
  WriteAll(stale + QStringLiteral("/quenfield1.tif"), "page");
  // Held by another running copy.
  const QString busy = temp + QStringLiteral("/halcyra-pages-busy12");
  ASSERT_TRUE(QDir().mkpath(busy));
  WriteAll(busy + QStringLiteral("/.lock"), kJobLockMark);
  QProcess holder;
  // flock holds the lock for as long as sleep 60 runs.
  holder.start(QStringLiteral("flock"),
               {busy + QStringLiteral("/.lock"), QStringLiteral("sleep"), QStringLiteral("60")});
  ASSERT_TRUE(holder.waitForStarted());
  // The holder has the lock once a second try fails.
  for (int i = 0; i < 500; ++i) {
    QProcess probe;
    probe.start(QStringLiteral("flock"),
                {QStringLiteral("-n"), busy + QStringLiteral("/.lock"), QStringLiteral("true")});
    probe.waitForFinished();
    if (probe.exitCode() != 0) break;
    QThread::msleep(10);
  }
  Input(QStringLiteral("scan.tif"), {{FixturePage::kRgb, 12, 6}});
  Run();
  // The holder is killed only after Run, so the lock is held for the whole run.
  holder.kill();
  holder.waitForFinished();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  EXPECT_FALSE(QFileInfo::exists(stale));
  EXPECT_TRUE(QFileInfo::exists(busy + QStringLiteral("/.lock")));
  // The run's own folder is gone too; only the held one remains.
  EXPECT_EQ(Entries(temp), QStringList{QStringLiteral("halcyra-pages-busy12")});
}

TEST_F(ConversionFaultsTest, ReadOnlyOutputMountNamesTheReason) {
  if (!IsRoot()) GTEST_SKIP() << "mounting a read-only file system needs root";
  const QString ro = home.filePath(QStringLiteral("ro"));
  ASSERT_TRUE(QDir().mkpath(ro));
  ASSERT_EQ(::mount("tmpfs", QFile::encodeName(ro).constData(), "tmpfs", MS_RDONLY, "size=64k"), 0)
      << std::strerror(errno);
  form->Text1->setText(ro + QLatin1Char('/'));
  Input(QStringLiteral("scan.tif"), {{FixturePage::kRgb, 12, 6}});
  Run();
  ::umount2(QFile::encodeName(ro).constData(), MNT_DETACH);
  const std::vector<QString> messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(messages.back().startsWith(
      QStringLiteral("Done.\n\n1 of 1 file could not be converted:\nscan.tif: ")))
      << messages.back().toStdString();
  // Without its first letter the text matches both "Read-only" and "read-only".
  EXPECT_TRUE(messages.back().contains(QStringLiteral("ead-only file system")))
      << messages.back().toStdString();
}

// The window and its job in processes of their own.
class ConversionProcessTest : public ConversionJobE2ETest {
 protected:
  QProcess* Start(const QString& output, const QStringList& args) {
    // children_ owns each process, and a QProcess destroyed while running kills it, so a hung
    // child ends with the test.
    auto* child = new QProcess();
    children_.emplace_back(child);
    // stdout stays apart from stderr, to be printed when an exit code is wrong.
    child->setProcessChannelMode(QProcess::SeparateChannels);
    child->start(QStringLiteral(CONVERSION_CHILD), QStringList{output} + args);
    EXPECT_TRUE(child->waitForStarted());
    return child;
  }
  std::vector<std::unique_ptr<QProcess>> children_;
};

TEST_F(ConversionProcessTest, TwoCopiesWithOneTempNeverMeet) {
  QStringList files;
  for (int i = 0; i < 4; ++i) {
    const QString path = inputs + QStringLiteral("/in%1.tif").arg(i);
    WriteTiff(path, Pages(4));
    files << path;
  }
  const QString out2 = home.filePath(QStringLiteral("out2"));
  QDir().mkpath(out2);
  QProcess* first = Start(out, files);
  QProcess* second = Start(out2, files);
  for (QProcess* child : {first, second}) {
    // Up to five minutes for each copy.
    ASSERT_TRUE(child->waitForFinished(300000));
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardOutput().toStdString();
  }
  for (const QString& folder : {out, out2}) {
    // Four inputs of four pages each.
    EXPECT_EQ(Entries(folder).size(), 16) << folder.toStdString();
    // The last page of the last input: 24x14 is page 4 of Pages(4).
    ExpectJpeg(folder + QStringLiteral("/in3_p4.jpg"), 24, 14);
  }
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ConversionProcessTest, ClosingTheWindowMidRunEndsTheProgramAndCleansUp) {
  const QString path = Input(QStringLiteral("scan.tif"), Pages(2));
  // The same path twice keeps more than one conversion queued behind the slow converter.
  QProcess* child = Start(out, {QStringLiteral("--close-while-converting"),
                                QStringLiteral("--slow-converter"), path, path});
  // The converter would sleep for ten minutes: ending at all shows the close stopped it.
  ASSERT_TRUE(child->waitForFinished(60000));
  // A normal exit, not a crash, even though the run never reached its end.
  EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
  const QString printed = QString::fromLocal8Bit(child->readAllStandardOutput());
  EXPECT_FALSE(printed.contains(QStringLiteral("Done."))) << printed.toStdString();
  EXPECT_EQ(Entries(temp), QStringList());
  // Nothing was delivered before the close.
  EXPECT_EQ(Entries(out), QStringList());
  // The converter's process is gone with its script.
  QProcess pgrep;
  // pgrep -f matches the whole command line, so it finds the slow converter's unusual "sleep 613"
  // and nothing else.
  pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), QStringLiteral("sleep 613")});
  pgrep.waitForFinished();
  // Empty output means no such process is left.
  EXPECT_TRUE(pgrep.readAllStandardOutput().isEmpty());
}

}  // namespace
}  // namespace halcyra::test
