// A file the job converts without splitting it must give the JPEG its page file gives.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <vector>

#include "conversion_job_fixture.h"
#include "convert/plain_page.h"

namespace halcyra::test {
namespace {

// One 24x20 page written with libtiff: `fields` sets what differs from 8-bit gray LZW strips.
struct Variant {
  // Used both as the file's base name and as the trace label, so each name must be unique within
  // the table.
  const char* name;
  // What IsPlainSinglePage must answer for this file; only rows marked true also go through the
  // page-file comparison.
  bool plain;
  // Called after the default tags are set, so it can override any of them, compression included;
  // null keeps 8-bit gray LZW strips.
  std::function<void(TIFF*)> fields;
  // The libtiff open mode: "wb" forces big-endian byte order and "w8" writes BigTIFF, while "w"
  // writes the host's own order.
  const char* mode = "w";
  // 3 makes WriteVariant choose RGB photometric; any other count stays min-is-black.
  int samples = 1;
  int bits = 8;
  int pages = 1;
};

// Writes v.pages directories of the same 24x20 image in 6-row strips, so each page has four strips
// of 6, 6, 6 and 2 rows. An ASSERT failure returns early.
void WriteVariant(const QString& path, const Variant& v) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), v.mode);
  ASSERT_NE(tiff, nullptr);
  for (int page = 0; page < v.pages; ++page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 24);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 20);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, v.samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, v.bits);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 v.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 6);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (v.fields) v.fields(tiff);
    // Sized after `fields` has run, so it follows any change made there: 24 bytes for 8-bit gray,
    // 48 for 16-bit, 72 for RGB, 3 for 1-bit and 48 for the two-sample alpha variant.
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tiff)));
    for (uint32_t y = 0; y < 20; ++y) {
      // Values wrap modulo 256; for 1-bit data each byte holds eight packed pixels, so the picture
      // is whatever bits the pattern gives.
      for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint8_t>(x * 11 + y * 5);
      ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    }
    // Closes the current page; the next iteration then fills a fresh directory.
    ASSERT_EQ(TIFFWriteDirectory(tiff), 1);
  }
  TIFFClose(tiff);
}

// Converts at quality 85 with the built converter, which writes its JPEG beside the input, and
// returns that file's bytes: ".../page1.tif" is read back as ".../page1.jpg".
QByteArray Jpeg(const QString& tiff) {
  QProcess run;
  run.start(Built("/tools/page_converter/nconvert"),
            {QStringLiteral("-q"), QStringLiteral("85"), QStringLiteral("-out"),
             QStringLiteral("jpeg"), tiff});
  EXPECT_TRUE(run.waitForFinished(-1));
  EXPECT_EQ(run.exitCode(), 0) << tiff.toStdString() << ": " << run.readAllStandardError().data();
  return ReadAll(tiff.left(tiff.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".jpg"));
}

// The JPEG of the file itself against the JPEG of the one page file the splitter makes of it.
void ExpectSameAsItsPageFile(const QString& file) {
  SCOPED_TRACE(file.toStdString());
  QTemporaryDir whole, split;
  // Converting a copy in a temporary folder keeps the JPEG out of the input's own folder, which
  // for the corpus test is the source tree.
  const QString copy = whole.filePath(QStringLiteral("page.tif"));
  ASSERT_TRUE(QFile::copy(file, copy));
  QProcess splitter;
  // The splitter takes an output prefix; the first page it writes is "page1.tif" under that
  // prefix.
  splitter.start(Built("/tools/page_splitter/page_splitter"),
                 {file, split.filePath(QStringLiteral("page"))});
  ASSERT_TRUE(splitter.waitForFinished(-1));
  ASSERT_EQ(splitter.exitCode(), 0) << splitter.readAllStandardError().data();
  const QByteArray direct = Jpeg(copy);
  // Without this, two failed conversions that both give empty bytes would compare equal.
  ASSERT_FALSE(direct.isEmpty());
  EXPECT_EQ(direct, Jpeg(split.filePath(QStringLiteral("page1.tif"))));
}

TEST(PlainPageTest, OnlyFilesTheSplitterWouldCopyAsTheyArePassAndTheyGiveTheirPageFilesJpeg) {
  // Each row with plain false differs from a passing row in one respect: a second page, an X
  // position, a non-whole resolution, CCITT G4 compression, an extra alpha sample, or BigTIFF
  // layout.
  const std::vector<Variant> variants = {
      {"gray_lzw", true, nullptr},
      {"big_endian", true, nullptr, "wb"},
      {"rgb_deflate_predictor", true,
       [](TIFF* t) {
         TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
         TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
       },
       "w", 3},
      {"gray16_packbits", true,
       [](TIFF* t) { TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS); }, "w", 1, 16},
      {"bilevel_raw_rotated_whole_dpi", true,
       [](TIFF* t) {
         TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
         TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
         // Whole values in centimetre units, unlike the 72.5 of fraction_dpi, which must fail.
         TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
         TIFFSetField(t, TIFFTAG_YRESOLUTION, 150.0f);
         TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
       },
       "w", 1, 1},
      {"two_pages", false, nullptr, "w", 1, 8, 2},
      {"described", true,
       [](TIFF* t) {
         TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "words");
         TIFFSetField(t, TIFFTAG_SOFTWARE, "a scanner");
       }},
      {"positioned", false, [](TIFF* t) { TIFFSetField(t, TIFFTAG_XPOSITION, 2.0f); }},
      {"fraction_dpi", false, [](TIFF* t) { TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.5f); }},
      {"fax", false, [](TIFF* t) { TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4); },
       "w", 1, 1},
      {"alpha", false,
       [](TIFF* t) {
         const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
         // Raises the count WriteVariant set to 1; the photometric stays min-is-black because
         // v.samples is still 1.
         TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 2);
         TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
       }},
      {"bigtiff", false, nullptr, "w8"},
  };
  QTemporaryDir dir;
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const QString path = dir.filePath(QLatin1String(v.name) + QStringLiteral(".tif"));
    WriteVariant(path, v);
    EXPECT_EQ(IsPlainSinglePage(path), v.plain);
    if (v.plain) ExpectSameAsItsPageFile(path);
  }
  // A strip that runs past the end of the file: the first strip's byte count made too large.
  const QString cut = dir.filePath(QStringLiteral("gray_lzw.tif"));
  // Reopens the gray_lzw.tif written first in the loop, which passed, so the damaged byte count is
  // its only difference.
  QFile file(cut);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  const auto u16 = [&](qsizetype at) {
    return qFromLittleEndian<uint16_t>(bytes.constData() + at);
  };
  const auto u32 = [&](qsizetype at) {
    return qFromLittleEndian<uint32_t>(bytes.constData() + at);
  };
  // Bytes 4 to 7 of the header give the offset of the first directory, read here as little-endian
  // classic TIFF.
  const uint32_t ifd = u32(4);
  // A directory is a 16-bit entry count followed by 12-byte entries: tag, type, count, then a
  // 4-byte value or offset.
  for (uint16_t k = 0; k < u16(ifd); ++k) {
    const qsizetype entry = ifd + 2 + 12 * k;
    if (u16(entry) != TIFFTAG_STRIPBYTECOUNTS) continue;
    const bool wide = u16(entry + 2) == TIFF_LONG;
    // The values sit in the entry itself only if they fit in 4 bytes; four strip counts take 16
    // bytes as LONG or 8 as SHORT, so here the field holds their offset.
    const qsizetype first = u32(entry + 4) * (wide ? 4 : 2) > 4 ? u32(entry + 8) : entry + 8;
    if (wide) {
      // The first strip now claims as many bytes as the whole file, so from its offset it must end
      // past the file's end.
      qToLittleEndian<uint32_t>(static_cast<uint32_t>(bytes.size()), bytes.data() + first);
    } else {
      qToLittleEndian<uint16_t>(static_cast<uint16_t>(bytes.size()), bytes.data() + first);
    }
  }
  file.seek(0);
  // The same length as was read, so nothing needs truncating.
  file.write(bytes);
  file.close();
  EXPECT_FALSE(IsPlainSinglePage(cut));
  // A file that does not exist is not plain either.
  EXPECT_FALSE(IsPlainSinglePage(dir.filePath(QStringLiteral("missing.tif"))));
}

TEST(PlainPageTest, LibtiffsOwnPlainPagesGiveTheirPageFilesJpeg) {
  const QDir corpus(qEnvironmentVariable("HALCYRA_SOURCE_DIR") +
                    QStringLiteral("/tests/data/libtiff"));
  QStringList plain;
  // "*.tif*" takes both .tif and .tiff names; they come back in QDir's default name order, which
  // the expected list follows.
  for (const QString& name : corpus.entryList({QStringLiteral("*.tif*")}, QDir::Files)) {
    if (!IsPlainSinglePage(corpus.filePath(name))) continue;
    plain.append(name);
    ExpectSameAsItsPageFile(corpus.filePath(name));
  }
  EXPECT_EQ(plain,
            QStringList(
                {QStringLiteral("lzw-single-strip.tiff"), QStringLiteral("minisblack-1c-16b.tiff"),
                 QStringLiteral("minisblack-1c-8b.tiff"), QStringLiteral("miniswhite-1c-1b.tiff"),
                 QStringLiteral("palette-1c-1b.tiff"), QStringLiteral("palette-1c-8b.tiff"),
                 QStringLiteral("rgb-3c-16b.tiff"), QStringLiteral("rgb-3c-8b.tiff")}));
}

}  // namespace
}  // namespace halcyra::test
