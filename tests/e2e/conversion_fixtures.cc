/*
 * Builds the files the conversion tests feed in and reads back what they produce. WriteTiff turns
 * each FixturePage into one libtiff directory; the page's kind sets samples, bit depth,
 * photometric and compression. WriteJpeg saves a solid-colour JPEG under any name. DecodeJpeg
 * returns a null image unless the file's content is JPEG. A failed open or write records a fatal
 * gtest failure and returns from the helper.
 */
#include "conversion_fixtures.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QFile>
#include <QImageReader>

namespace halcyra::test {

void WriteTiff(const QString& path, const std::vector<FixturePage>& pages) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  ASSERT_NE(tiff, nullptr) << path.toStdString();
  for (const FixturePage& page : pages) {
    const bool rgb = page.kind == FixturePage::kRgb;
    const bool bilevel = page.kind == FixturePage::kBilevel;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    // RGB pages get three 8-bit samples, gray one 8-bit sample, and bilevel one 1-bit sample; gray
    // and bilevel are both min-is-black.
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, rgb ? 3 : 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
    // CCITT Group 4 takes only 1-bit data, so only bilevel pages use it; the others are LZW.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    // A single page is written without the page subfile type.
    if (pages.size() > 1) TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    // The XPosition tag is the only mark a positioned page carries.
    if (page.positioned) TIFFSetField(tiff, TIFFTAG_XPOSITION, 1.0f);
    // Read after the fields are set, so it follows the page's layout: 40 pixels give 120 bytes for
    // RGB, 40 for gray and 5 for bilevel.
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tiff)));
    for (int y = 0; y < page.height; ++y) {
      // A fixed pattern per byte, for example x=2, y=1 gives 2*7+1*3 = 17.
      for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint8_t>((x * 7 + y * 3) & 0xff);
      ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0), 1);
    }
    ASSERT_EQ(TIFFWriteDirectory(tiff), 1);
  }
  TIFFClose(tiff);
}

void WriteJpeg(const QString& path, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(path, "JPG")) << path.toStdString();
}

QImage DecodeJpeg(const QString& path) {
  // The format is judged by content, not by suffix, so a JPEG named .tif decodes, while a TIFF
  // named .jpg gives a null image.
  if (QImageReader::imageFormat(path) != "jpeg") return {};
  return QImageReader(path, "jpeg").read();
}

}  // namespace halcyra::test
