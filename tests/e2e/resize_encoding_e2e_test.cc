// `halcyra --convert` with the size, encoding, size cap and date options, run as a process on
// TIFF pages written here with libtiff; every JPEG is read back with programs of its own
// (exiftool for the header and the file's structure, djpeg for the pixels, vips for a reference
// resize).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSize>
#include <cmath>
#include <cstdint>
#include <vector>

#include "e2e/convert_process.h"
#include "support/temp_dir.h"

namespace halcyra::test {
namespace {

// A page to write: photo-like colour, smooth grey, black and white text-like strokes, or noise
// that JPEG cannot squeeze.
struct Page {
  // The kind sets samples and bits in WritePages: photo and noise are 8-bit RGB, gray is 8-bit one
  // channel, bilevel is 1-bit.
  enum Kind { kPhoto, kGray, kBilevel, kNoise } kind = kPhoto;
  int width = 0;
  int height = 0;
  // The TIFF orientation value; 1 means rows run top to bottom and left to right as stored.
  int orientation = 1;
  // Written with inch units; the two may differ, as on fax pages.
  double x_dpi = 300;
  double y_dpi = 300;
};

// A smooth wave per channel; the two terms add at most 100 on either side of 128, so values stay
// within 28 to 228 and the clamp never cuts.
uint8_t PhotoSample(int x, int y, int channel) {
  const double v = 128 + 60 * std::sin(x * 0.031 + channel) * std::cos(y * 0.023) +
                   40 * std::sin((x + 2 * y) * 0.011 * (channel + 1));
  return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

// Writes each page as its own uncompressed directory of 16-row strips. The noise state runs on
// across pages, so a second noise page gets different bytes; the "w" mode replaces a file written
// earlier under the same name.
void WritePages(const QString& path, const std::vector<Page>& pages) {
  TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
  ASSERT_NE(tif, nullptr);
  uint32_t noise = 12345;
  for (const Page& page : pages) {
    const bool bilevel = page.kind == Page::kBilevel;
    const int samples = page.kind == Page::kPhoto || page.kind == Page::kNoise ? 3 : 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    // Bilevel uses min-is-white, so a set bit is a black pixel and the strokes drawn below come
    // out black on white.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 samples == 3 ? PHOTOMETRIC_RGB
                              : (bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, page.x_dpi);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, page.y_dpi);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, page.orientation);
    // Metadata, so that the JPEG carries an EXIF resolution too.
    TIFFSetField(tif, TIFFTAG_MAKE, "Test scanner");
    // Pages are tagged as pages only when the file holds more than one.
    if (pages.size() > 1) TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    // 1-bit rows pack eight pixels a byte, rounded up: 432 pixels take 54 bytes, 433 would take
    // 55.
    const size_t row_bytes =
        bilevel ? (page.width + 7) / 8 : static_cast<size_t>(page.width) * samples;
    std::vector<uint8_t> row(row_bytes);
    for (int y = 0; y < page.height; ++y) {
      // Needed for bilevel rows, whose bits are only ever ORed in.
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < page.width; ++x) {
        switch (page.kind) {
          case Page::kPhoto:
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = PhotoSample(x, y, c);
            break;
          case Page::kGray:
            row[x] = PhotoSample(x, y, 1);
            break;
          case Page::kNoise:
            for (int c = 0; c < 3; ++c) {
              // A linear congruential step from a fixed seed, so every run writes the same noise;
              // the higher bits are taken because the low bits of such a sequence repeat quickly.
              noise = noise * 1103515245u + 12345u;
              row[x * 3 + c] = static_cast<uint8_t>(noise >> 16);
            }
            break;
          case Page::kBilevel:
            // Strokes 2 pixels wide every 6 across and down: text at a glance.
            if (x % 6 < 2 || y % 6 < 2) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            break;
        }
      }
      ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    ASSERT_EQ(TIFFWriteDirectory(tif), 1);
  }
  TIFFClose(tif);
}

// Runs a program to its end; its stdout as bytes.
QByteArray RunTool(const QString& program, const QStringList& arguments, int* status = nullptr) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
  if (status != nullptr) *status = process.exitCode();
  return process.readAllStandardOutput();
}

// What exiftool reads from a JPEG, numbers as numbers, each tag with its group.
QJsonObject Probe(const QString& jpeg) {
  // -j gives JSON, -n numbers instead of printed values, -a keeps duplicate tags, and -G1 prefixes
  // each key with its group, such as "File:" or "IFD0:"; when nothing readable is printed the
  // result is an empty object.
  const QByteArray json =
      RunTool(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"),
                                           QStringLiteral("-a"), QStringLiteral("-G1"), jpeg});
  const QJsonArray all = QJsonDocument::fromJson(json).array();
  return all.isEmpty() ? QJsonObject() : all[0].toObject();
}

// A binary PPM or PGM (as djpeg and vips write them): its size, channels and samples.
struct Pixels {
  int width = 0, height = 0, channels = 0;
  QByteArray samples;
};
// Takes four header words (magic, width, height, maximum value), skipping whitespace and comments,
// then everything after the single whitespace byte that ends the header. Samples are kept as one
// byte each, which matches a maximum of 255; fewer than four words give an image of zero size.
Pixels ReadNetpbm(const QByteArray& bytes) {
  Pixels image;
  int at = 0;
  QList<QByteArray> words;
  while (words.size() < 4 && at < bytes.size()) {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    if (at < bytes.size() && bytes[at] == '#') {  // a comment runs to the end of its line
      while (at < bytes.size() && bytes[at] != '\n') ++at;
      continue;
    }
    const int start = at;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    words.append(bytes.mid(start, at - start));
  }
  if (words.size() < 4) return image;
  // P6 is colour; any other magic is taken as one-channel grey.
  image.channels = words[0] == "P6" ? 3 : 1;
  image.width = words[1].toInt();
  image.height = words[2].toInt();
  // `at` rests on the whitespace byte after the maximum value, so the samples start one past it.
  image.samples = bytes.mid(at + 1);
  return image;
}
// djpeg writes PPM for colour JPEGs and PGM for grey ones to standard output.
Pixels Djpeg(const QString& jpeg) { return ReadNetpbm(RunTool(QStringLiteral("djpeg"), {jpeg})); }

// Peak signal-to-noise ratio over all samples. Different sizes or no samples give 0, so any
// threshold check fails; identical images give 99. A mean squared error of 10.3 gives
// 10·log10(65025/10.3), about 38 dB.
double Psnr(const Pixels& a, const Pixels& b) {
  if (a.samples.size() != b.samples.size() || a.samples.isEmpty()) return 0;
  double sum = 0;
  for (qsizetype i = 0; i < a.samples.size(); ++i) {
    const double d = static_cast<uint8_t>(a.samples[i]) - static_cast<uint8_t>(b.samples[i]);
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.samples.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Each test gets fresh home, runtime and tree folders; the tree holds both the TIFF inputs and the
// JPEGs written beside them.
class ResizeEncodingTest : public ::testing::Test {
 protected:
  // Runs the built program with --convert in the tree folder. Display variables are removed and
  // xcb is forced, so the run has no display to reach, and home, config and runtime point into
  // this test's temporary folders.
  Outcome Convert(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.File(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(tree.path());
    process.start(QStringLiteral(HALCYRA_PROGRAM),
                  QStringList{QStringLiteral("--convert")} + arguments);
    return Finished(process);
  }
  // Writes into the tree folder and returns the path that Convert is then given.
  QString Write(const QString& name, const std::vector<Page>& pages) {
    const QString path = tree.File(name);
    WritePages(path, pages);
    return path;
  }
  // Every .jpg anywhere under the tree, as paths relative to it.
  QSet<QString> Jpegs() const {
    QSet<QString> files;
    QDirIterator it(tree.path(), {QStringLiteral("*.jpg")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files.insert(QDir(tree.path()).relativeFilePath(it.next()));
    return files;
  }
  static QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  TempDir home;
  TempDir runtime;  // private, as Qt wants it
  TempDir tree;
};

// Traced through the table: portrait 600x900 at longest side 300 scales by 1/3 to 200x300, and its
// 300 dpi by 1/3 to 100; fit by height puts 900x600 into 900x200 at the smaller of 1 and 1/3,
// giving 300x200; enlarged doubles 300x200 to 600x400 and 300 dpi to 600.
TEST_F(ResizeEncodingTest, EachResizeModeGivesTheSizeAskedWithTheDensityScaled) {
  const struct {
    const char* name;
    Page page;
    QStringList arguments;
    int width, height;  // the JPEG's
    double x_dpi, y_dpi;
    int components;
  } cases[] = {
      {"portrait", {Page::kPhoto, 600, 900}, {"--resize", "300"}, 200, 300, 100, 100, 3},
      {"landscape", {Page::kPhoto, 900, 600}, {"--resize", "450x450"}, 450, 300, 150, 150, 3},
      {"fit by height", {Page::kPhoto, 900, 600}, {"--resize", "900x200"}, 300, 200, 100, 100, 3},
      {"percent", {Page::kGray, 900, 600}, {"--resize", "50%"}, 450, 300, 150, 150, 1},
      // Orientation 6: the stored 900 x 600 page is 600 x 900 upright.
      {"rotated", {Page::kPhoto, 900, 600, 6}, {"--resize", "300"}, 200, 300, 100, 100, 3},
      // 204 x 98 dpi: the rows are doubled first (432 x 600 at 204 dpi), then halved.
      {"fax", {Page::kBilevel, 432, 300, 1, 204, 98}, {"--resize", "50%"}, 216, 300, 102, 102, 1},
      // Small enough already: as it is, unless enlarging is allowed.
      {"not enlarged", {Page::kPhoto, 300, 200}, {"--resize", "1000"}, 300, 200, 300, 300, 3},
      {"enlarged",
       {Page::kPhoto, 300, 200},
       {"--resize", "600", "--enlarge"},
       600,
       400,
       600,
       600,
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the same name: the TIFF is rewritten, and its JPEG is named after it in the
    // same folder.
    const QString tiff = Write(QStringLiteral("page.tif"), {c.page});
    const Outcome run = Convert(c.arguments + QStringList{tiff});
    ASSERT_EQ(run.status, 0) << S(run);
    const QString jpeg = tree.File(QStringLiteral("page.jpg"));
    const QJsonObject tags = Probe(jpeg);
    EXPECT_EQ(tags[QStringLiteral("File:ImageWidth")].toInt(), c.width);
    EXPECT_EQ(tags[QStringLiteral("File:ImageHeight")].toInt(), c.height);
    EXPECT_EQ(tags[QStringLiteral("File:ColorComponents")].toInt(), c.components);
    // JFIF unit 1 is dots per inch.
    EXPECT_EQ(tags[QStringLiteral("JFIF:ResolutionUnit")].toInt(), 1);
    EXPECT_EQ(tags[QStringLiteral("JFIF:XResolution")].toDouble(), c.x_dpi);
    EXPECT_EQ(tags[QStringLiteral("JFIF:YResolution")].toDouble(), c.y_dpi);
    // The EXIF resolution must agree with the JFIF one, and the Make tag shows that the TIFF's
    // metadata is carried over.
    EXPECT_EQ(tags[QStringLiteral("IFD0:XResolution")].toDouble(), c.x_dpi);
    EXPECT_EQ(tags[QStringLiteral("IFD0:YResolution")].toDouble(), c.y_dpi);
    EXPECT_EQ(tags[QStringLiteral("IFD0:Make")].toString(), QStringLiteral("Test scanner"));
    const Pixels decoded = Djpeg(jpeg);
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    if (c.page.kind == Page::kBilevel) {
      // Averaged, not thresholded: the strokes become greys between black and white.
      QSet<int> levels;
      for (const char sample : decoded.samples) levels.insert(static_cast<uint8_t>(sample));
      EXPECT_GT(levels.size(), 8) << "levels: " << levels.size();
    }
    // Removed so that the next case cannot read this case's JPEG if its own run wrote none.
    ASSERT_TRUE(QFile::remove(jpeg));
  }
  // The pages of one file are each resized on their own.
  const QString pages =
      Write(QStringLiteral("pages.tif"), {{Page::kPhoto, 600, 900}, {Page::kGray, 900, 600}});
  // The first page keeps the file's name and the second gets "_p2"; the second is scaled to its
  // own longest side and stays one channel.
  const Outcome run = Convert({QStringLiteral("--resize"), QStringLiteral("300"), pages});
  ASSERT_EQ(run.status, 0) << S(run);
  const Pixels first = Djpeg(tree.File(QStringLiteral("pages.jpg")));
  const Pixels second = Djpeg(tree.File(QStringLiteral("pages_p2.jpg")));
  EXPECT_EQ(QSize(first.width, first.height), QSize(200, 300));
  EXPECT_EQ(QSize(second.width, second.height), QSize(300, 200));
  EXPECT_EQ(second.channels, 1);
}

TEST_F(ResizeEncodingTest, ResizedPixelsMatchAnIndependentLanczosResize) {
  const QString tiff = Write(QStringLiteral("photo.tif"), {{Page::kPhoto, 1200, 800}});
  // Quality 100 with no chroma subsampling keeps JPEG loss small, so the comparison mostly
  // measures the resize itself.
  const Outcome run = Convert({QStringLiteral("--resize"), QStringLiteral("25%"),
                               QStringLiteral("--quality"), QStringLiteral("100"),
                               QStringLiteral("--subsampling"), QStringLiteral("444"), tiff});
  ASSERT_EQ(run.status, 0) << S(run);
  const Pixels ours = Djpeg(tree.File(QStringLiteral("photo.jpg")));
  const QString reference = tree.File(QStringLiteral("vips.ppm"));
  int status = -1;
  // vips picks PPM output from the file's extension; the 0.25 scale matches the 25% asked.
  RunTool(QStringLiteral("vips"),
          {QStringLiteral("resize"), tiff, reference, QStringLiteral("0.25"),
           QStringLiteral("--kernel"), QStringLiteral("lanczos3")},
          &status);
  ASSERT_EQ(status, 0);
  const Pixels theirs = ReadNetpbm(Bytes(reference));
  ASSERT_EQ(ours.width, 300);
  ASSERT_EQ(ours.height, 200);
  ASSERT_EQ(theirs.width, 300);
  ASSERT_EQ(theirs.height, 200);
  // 38 dB allows a mean squared error of about 10 per sample over all 300x200x3 samples.
  EXPECT_GE(Psnr(ours, theirs), 38.0);
}

TEST_F(ResizeEncodingTest, SubsamplingAndProgressiveAreReadBackAsAsked) {
  const QString photo = Write(QStringLiteral("photo.tif"), {{Page::kPhoto, 64, 48}});
  const QString gray = Write(QStringLiteral("gray.tif"), {{Page::kGray, 64, 48}});
  // The JPEG of a run with no options, kept to compare bytes with the explicit runs below.
  const QByteArray plain = [&] {
    EXPECT_EQ(Convert({photo}).status, 0);
    return Bytes(tree.File(QStringLiteral("photo.jpg")));
  }();
  // With no options the result is 2x2 subsampling and baseline; auto gives 4:4:4 at quality 95 and
  // 4:2:0 at 89, so its switch lies between those two qualities.
  const struct {
    QStringList arguments;
    const char* sampling;  // exiftool's YCbCrSubSampling, factors of luma
    int process;           // SOF: 0 baseline, 2 progressive
  } cases[] = {
      {{}, "2 2", 0},
      {{"--subsampling", "420"}, "2 2", 0},
      {{"--subsampling", "422"}, "2 1", 0},
      {{"--subsampling", "444"}, "1 1", 0},
      {{"--subsampling", "auto", "--quality", "95"}, "1 1", 0},
      {{"--subsampling", "auto", "--quality", "89"}, "2 2", 0},
      {{"--progressive"}, "2 2", 2},
      {{"--progressive", "--subsampling", "444"}, "1 1", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    // Both inputs go into one run, so each option is checked on a colour page and a grey page
    // alike.
    ASSERT_EQ(Convert(c.arguments + QStringList{photo, gray}).status, 0);
    const QJsonObject tags = Probe(tree.File(QStringLiteral("photo.jpg")));
    EXPECT_EQ(tags[QStringLiteral("File:YCbCrSubSampling")].toString(), QLatin1String(c.sampling));
    EXPECT_EQ(tags[QStringLiteral("File:EncodingProcess")].toInt(), c.process);
    EXPECT_EQ(Djpeg(tree.File(QStringLiteral("photo.jpg"))).width, 64);
    // Grey pages stay one channel, whatever the colour detail asked.
    const QJsonObject grey = Probe(tree.File(QStringLiteral("gray.jpg")));
    EXPECT_EQ(grey[QStringLiteral("File:ColorComponents")].toInt(), 1);
    EXPECT_EQ(grey[QStringLiteral("File:EncodingProcess")].toInt(), c.process);
  }
  // The usual choice spelled out changes no byte.
  ASSERT_EQ(Convert({QStringLiteral("--subsampling"), QStringLiteral("420"), photo}).status, 0);
  EXPECT_EQ(Bytes(tree.File(QStringLiteral("photo.jpg"))), plain);
  // Nor does a resize that would enlarge without leave.
  ASSERT_EQ(Convert({QStringLiteral("--resize"), QStringLiteral("500"), photo}).status, 0);
  // The 64-pixel longest side is already below 500, so without --enlarge the page is written as if
  // no resize were asked.
  EXPECT_EQ(Bytes(tree.File(QStringLiteral("photo.jpg"))), plain);
}

TEST_F(ResizeEncodingTest, SizeCapIsMetOrThePageIsNamedAndTheRunFails) {
  const QString photo = Write(QStringLiteral("photo.tif"), {{Page::kPhoto, 800, 600}});
  // Quality 95 with no cap gives the reference size.
  ASSERT_EQ(Convert({QStringLiteral("--quality"), QStringLiteral("95"), photo}).status, 0);
  const qint64 plain = QFileInfo(tree.File(QStringLiteral("photo.jpg"))).size();
  // A cap of a third of that: met, and a quality near it would have been over it.
  const qint64 cap_kb = plain / 3 / 1024;
  ASSERT_GT(cap_kb, 2);
  Outcome run = Convert({QStringLiteral("--quality"), QStringLiteral("95"),
                         QStringLiteral("--max-size"), QString::number(cap_kb), photo});
  ASSERT_EQ(run.status, 0) << S(run);
  EXPECT_EQ(run.err, QString()) << S(run);
  const qint64 capped = QFileInfo(tree.File(QStringLiteral("photo.jpg"))).size();
  EXPECT_LE(capped, cap_kb * 1024);
  // Above half the cap: the chosen quality lands close under the cap rather than far below it.
  EXPECT_GT(capped, cap_kb * 1024 / 2);
  // The cap is met by quality alone; the width stays 800.
  EXPECT_EQ(Djpeg(tree.File(QStringLiteral("photo.jpg"))).width, 800);

  // Noise does not fit 1 KB at any quality: page 2 is still written, named with its size.
  const QString noisy =
      Write(QStringLiteral("noisy.tif"), {{Page::kGray, 32, 32}, {Page::kNoise, 200, 200}});
  run = Convert({QStringLiteral("--max-size"), QStringLiteral("1"), noisy});
  // Status 1: the run finished, but a page stayed over the cap.
  EXPECT_EQ(run.status, 1) << S(run);
  const QString second = tree.File(QStringLiteral("noisy_p2.jpg"));
  ASSERT_TRUE(QFileInfo::exists(second));
  EXPECT_EQ(Djpeg(second).width, 200);
  // The size rounded up to whole KB, as the message prints it: 61441 bytes, one past 60 KB, give
  // 61.
  const qint64 kb = (QFileInfo(second).size() + 1023) / 1024;
  EXPECT_GT(kb, 1);
  // The small grey first page fits the cap, so only page 2 is named.
  EXPECT_LE(QFileInfo(tree.File(QStringLiteral("noisy.jpg"))).size(), 1024);
  EXPECT_EQ(run.err,
            QStringLiteral("noisy.tif: page 2: %1 KB at quality 1, over the 1 KB cap\n").arg(kb))
      << S(run);
  // The input's line names the page too, and the last line is no "Done.".
  EXPECT_TRUE(run.out.startsWith(
      QStringLiteral("noisy.tif: 2 pages; page 2 warning: %1 KB at quality 1, over the 1 KB "
                     "cap\nFinished with warnings.")
          .arg(kb)))
      << S(run);
}

TEST_F(ResizeEncodingTest, KeepDateGivesEachJpegItsOriginalsModificationTime) {
  const QString tiff =
      Write(QStringLiteral("scan.tif"), {{Page::kPhoto, 40, 30}, {Page::kGray, 40, 30}});
  // utimensat takes the access time first and the modification time second; only the second is
  // compared.
  const struct timespec times[2] = {{1000000000, 0}, {981173106, 789000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, tiff.toLocal8Bit().constData(), times, 0), 0);
  const auto modified = [](const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0) << path.toStdString();
    return std::pair<long long, long>(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  };
  const std::pair<long long, long> original{981173106, 789000000};
  ASSERT_EQ(Convert({tiff}).status, 0);
  // Without --keep-date the JPEG gets the time of the conversion, not the original's.
  EXPECT_NE(modified(tree.File(QStringLiteral("scan.jpg"))), original);
  const Outcome run = Convert({QStringLiteral("--keep-date"), tiff});
  ASSERT_EQ(run.status, 0) << S(run);
  // Seconds and nanoseconds must both match, on the JPEG of every page.
  EXPECT_EQ(modified(tree.File(QStringLiteral("scan.jpg"))), original);
  EXPECT_EQ(modified(tree.File(QStringLiteral("scan_p2.jpg"))), original);
  EXPECT_EQ(modified(tiff), original);  // the original itself is only read
}

// Each bad option must exit with status 2, print its message and the help hint to standard error,
// print nothing to standard output and write no JPEG. 150% is refused without --enlarge, while a
// longest side above the page's is accepted, because a percent above 100 can only enlarge.
TEST_F(ResizeEncodingTest, WrongValuesAndCombinationsAreRefusedAndWriteNothing) {
  const QString tiff = Write(QStringLiteral("a.tif"), {{Page::kPhoto, 40, 30}});
  const struct {
    QStringList arguments;
    const char* says;
  } cases[] = {
      {{"--resize", "0"},
       "--resize must be LONGEST, WxH or N% (sides 1 to 65535, percent 1 to 10000), not '0'."},
      {{"--resize", "10x"},
       "--resize must be LONGEST, WxH or N% (sides 1 to 65535, percent 1 to 10000), not '10x'."},
      {{"--resize", "0%"},
       "--resize must be LONGEST, WxH or N% (sides 1 to 65535, percent 1 to 10000), not '0%'."},
      {{"--resize", "800x0"},
       "--resize must be LONGEST, WxH or N% (sides 1 to 65535, percent 1 to 10000), not "
       "'800x0'."},
      {{"--resize", "150%"}, "--resize 150% only makes pages bigger: add --enlarge."},
      {{"--enlarge"}, "--enlarge needs --resize."},
      {{"--max-size", "-1"}, "--max-size must be a whole number of KB from 1, not '-1'."},
      {{"--max-size", "0"}, "--max-size must be a whole number of KB from 1, not '0'."},
      {{"--subsampling", "411"}, "--subsampling must be auto, 444, 422 or 420, not '411'."},
  };
  for (const auto& c : cases) {
    const Outcome run = Convert(c.arguments + QStringList{tiff});
    EXPECT_EQ(run.status, 2) << S(run);
    EXPECT_EQ(run.err, QStringLiteral("halcyra: %1 Try 'halcyra --help'.\n").arg(c.says)) << S(run);
    EXPECT_EQ(run.out, QString()) << S(run);
  }
  // Checked once after all cases: no run in the table wrote a JPEG anywhere in the tree.
  EXPECT_EQ(Jpegs(), QSet<QString>());
}

}  // namespace
}  // namespace halcyra::test
