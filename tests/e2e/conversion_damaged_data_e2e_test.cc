// The job on two-page inputs whose second page's data is damaged: a strip cut short by the end
// of the file (an interrupted copy), a flipped byte. libtiff hands back a picture for either
// (white or grey below the damage); the page must be named in the final box with the reason,
// never delivered, while the first page still is.
#include <tiffio.h>

#include <QtEndian>
#include <cmath>
#include <vector>

#include "conversion_job_fixture.h"

namespace halcyra::test {
namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 180;

// Two pages, each one strip: text-like ink in G4, or a smooth colour picture in JPEG.
void WriteTwoPages(const QString& path, uint16_t compression) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "wl");
  ASSERT_NE(tiff, nullptr);
  const bool fax = compression == COMPRESSION_CCITTFAX4;
  for (int page = 0; page < 2; ++page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, fax ? 1 : 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, fax ? 1 : 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, fax ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tiff)));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (fax) {
          const bool ink = (x / 6 + y / 9 + page) % 3 == 0 && y % 9 < 6;
          if (x % 8 == 0) row[x / 8] = 0;
          if (ink) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        } else {
          for (int c = 0; c < 3; ++c) {
            row[x * 3 + c] = static_cast<uint8_t>(
                std::lround(128 + 100 * std::sin(x * 0.05 * (c + 1)) * std::cos(y * 0.04)));
          }
        }
      }
      ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0), 1);
    }
    ASSERT_EQ(TIFFWriteDirectory(tiff), 1);
  }
  TIFFClose(tiff);
}

// Where the value of the second page's StripOffsets entry (one LONG, held in the entry) is.
qsizetype SecondPageOffsetField(const QByteArray& bytes) {
  const auto u16 = [&bytes](qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
  };
  const auto u32 = [&bytes](qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
  };
  const qsizetype first = u32(4);
  const qsizetype second = u32(first + 2 + 12 * u16(first));
  for (int e = 0; e < u16(second); ++e) {
    const qsizetype entry = second + 2 + 12 * e;
    if (u16(entry) == TIFFTAG_STRIPOFFSETS && u32(entry + 4) == 1) return entry + 8;
  }
  return -1;
}

struct StripPlace {
  quint32 offset = 0;
  quint32 bytes = 0;
};

StripPlace SecondPageStrip(const QString& path) {
  StripPlace strip;
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (tiff == nullptr) return strip;
  if (TIFFSetDirectory(tiff, 1)) {
    strip.offset = static_cast<quint32>(TIFFGetStrileOffset(tiff, 0));
    strip.bytes = static_cast<quint32>(TIFFGetStrileByteCount(tiff, 0));
  }
  TIFFClose(tiff);
  return strip;
}

// The second page's strip moved to the end of the file and cut there to its first 40 %, its
// byte count still stating the whole.
void CutSecondPage(const QString& path) {
  QByteArray bytes = ReadAll(path);
  const StripPlace strip = SecondPageStrip(path);
  const qsizetype field = SecondPageOffsetField(bytes);
  ASSERT_GT(strip.bytes, 200u);
  ASSERT_GT(field, 0);
  const quint32 moved = static_cast<quint32>(bytes.size());
  bytes.append(bytes.mid(strip.offset, strip.bytes * 2 / 5));
  qToLittleEndian<quint32>(moved, bytes.data() + field);
  WriteAll(path, bytes);
}

// One byte of the second page's strip inverted, 40 % into it.
void FlipByteOfSecondPage(const QString& path) {
  QByteArray bytes = ReadAll(path);
  const StripPlace strip = SecondPageStrip(path);
  ASSERT_GT(strip.bytes, 200u);
  const qsizetype at = strip.offset + strip.bytes * 2 / 5;
  bytes[at] = static_cast<char>(~bytes[at]);
  WriteAll(path, bytes);
}

class ConversionDamagedDataTest : public ConversionJobE2ETest {
 protected:
  QString DamagedInput(const QString& name, uint16_t compression, void (*damage)(const QString&)) {
    const QString path = inputs + QLatin1Char('/') + name;
    WriteTwoPages(path, compression);
    damage(path);
    AppendRow(*form->ListView1, path);
    return path;
  }
};

TEST_F(ConversionDamagedDataTest, DamagedSecondPageIsNamedNotDelivered) {
  DamagedInput(QStringLiteral("fax-cut.tif"), COMPRESSION_CCITTFAX4, CutSecondPage);
  DamagedInput(QStringLiteral("fax-flipped.tif"), COMPRESSION_CCITTFAX4, FlipByteOfSecondPage);
  DamagedInput(QStringLiteral("photo-cut.tif"), COMPRESSION_JPEG, CutSecondPage);
  Run();

  const std::vector<QString> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  const QString& box = messages[0];
  RecordProperty("box", box.toStdString());
  EXPECT_TRUE(box.startsWith(QStringLiteral("Done.\n\n3 of 3 files could not be converted:\n")))
      << box.toStdString();
  const QStringList lines = box.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 6) << box.toStdString();
  const QString cut = QStringLiteral(
      ": page 2: the page's data is damaged: strip 0 is cut short by the end of the file (");
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("fax-cut.tif") + cut)) << box.toStdString();
  EXPECT_TRUE(lines[4].startsWith(
      QStringLiteral("fax-flipped.tif: page 2: the page's data is damaged: Fax4Decode: ")))
      << box.toStdString();
  EXPECT_TRUE(lines[5].startsWith(QStringLiteral("photo-cut.tif") + cut)) << box.toStdString();
  for (const QString& base :
       {QStringLiteral("fax-cut"), QStringLiteral("fax-flipped"), QStringLiteral("photo-cut")}) {
    ExpectJpeg(out + QLatin1Char('/') + base + QStringLiteral(".jpg"), kWidth, kHeight,
               base.startsWith(QLatin1String("fax")));
    EXPECT_FALSE(QFile::exists(out + QLatin1Char('/') + base + QStringLiteral("_p2.jpg")));
  }
  EXPECT_EQ(Entries(out).size(), 3);
  EXPECT_EQ(Entries(temp), QStringList());
  ExpectIdleAfterRun();
}

}  // namespace
}  // namespace halcyra::test
