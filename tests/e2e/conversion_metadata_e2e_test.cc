// Each page's own metadata reaches that page's JPEG through the whole job: split, convert, move.
#include <tiffio.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include "conversion_job_fixture.h"

namespace halcyra::test {
namespace {

// A 3-page file whose every page says who and what it is, in its directory, XMP and IPTC.
void WriteTaggedPages(const QString& path) {
  // Mode "w" creates or truncates the file; each directory written in the loop below becomes one
  // page, and a null handle ends the helper through the assertion.
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  ASSERT_NE(tiff, nullptr);
  for (int k = 1; k <= 3; ++k) {
    // Widths 21, 22 and 23 differ per page, so each JPEG can later be matched to its page by size
    // alone.
    const int width = 20 + k;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 10);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // FILETYPE_PAGE marks every directory as one page of a multi-page document rather than a
    // reduced image.
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_ARTIST, QStringLiteral("Artist %1").arg(k).toUtf8().constData());
    TIFFSetField(tiff, TIFFTAG_COPYRIGHT,
                 QStringLiteral("(c) page %1").arg(k).toUtf8().constData());
    TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION,
                 QStringLiteral("Description %1").arg(k).toUtf8().constData());
    const QByteArray xmp =
        QStringLiteral(
            "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
            "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
            "<rdf:li xml:lang=\"x-default\">Title %1</rdf:li></rdf:Alt></dc:title>"
            "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>")
            .arg(k)
            .toUtf8();
    // libtiff takes this tag as a byte count and a pointer, so the count is the size of the UTF-8
    // bytes.
    TIFFSetField(tiff, TIFFTAG_XMLPACKET, static_cast<uint32_t>(xmp.size()), xmp.constData());
    // IPTC: record version, then keyword "pageK" (libtiff counts this tag in bytes).
    QByteArray iptc("\x1c\x02\x00\x00\x02\x00\x04", 7);
    const QByteArray keyword = QStringLiteral("page%1").arg(k).toUtf8();
    // The length goes in two bytes, a zero then the size, so this only holds for keywords under
    // 256 bytes; "page1" is 5.
    iptc += QByteArray("\x1c\x02\x19", 3) + char(0) + char(keyword.size()) + keyword;
    TIFFSetField(tiff, TIFFTAG_RICHTIFFIPTC, static_cast<uint32_t>(iptc.size()), iptc.constData());
    // Every sample of page k is 60 × k (60, 120, 180).
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3, static_cast<uint8_t>(60 * k));
    for (int y = 0; y < 10; ++y) {
      // Rows go in order 0 to 9, since LZW-compressed scanlines must be written sequentially; 1
      // means the row was taken.
      ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0), 1);
    }
    // Ends this page's directory, so the fields set in the next pass start a new page.
    ASSERT_EQ(TIFFWriteDirectory(tiff), 1);
  }
  // Closing flushes the last directory.
  TIFFClose(tiff);
}

// What exiftool reads from a file, one "Group:Tag" key each.
QJsonObject Exiftool(const QString& path) {
  // -j gives a JSON array with one object per file, -G1 prefixes each tag with its group (as in
  // "IFD0:Artist"), and -n gives raw values.
  QProcess tool;
  tool.start(QStringLiteral("exiftool"),
             {QStringLiteral("-j"), QStringLiteral("-G1"), QStringLiteral("-n"), path});
  // On timeout the empty object makes every tag lookup below read as an empty string.
  if (!tool.waitForFinished(60000)) return {};
  return QJsonDocument::fromJson(tool.readAllStandardOutput()).array().at(0).toObject();
}

TEST_F(ConversionJobE2ETest, EachPageKeepsItsOwnMetadataThroughTheWindow) {
  if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) {
    GTEST_SKIP() << "exiftool is not installed (libimage-exiftool-perl)";
  }
  const QString path = inputs + QStringLiteral("/tagged.tif");
  WriteTaggedPages(path);
  // Added straight to the list because Input() would write a plain fixture TIFF over it.
  AppendRow(*form->ListView1, path);
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  // The first page keeps the base name; pages 2 and 3 get a _pK suffix.
  const QStringList outputs = {QStringLiteral("tagged.jpg"), QStringLiteral("tagged_p2.jpg"),
                               QStringLiteral("tagged_p3.jpg")};
  for (int k = 1; k <= 3; ++k) {
    const QString jpeg = out + QLatin1Char('/') + outputs[k - 1];
    ExpectJpeg(jpeg, 20 + k, 10);
    const QJsonObject tags = Exiftool(jpeg);
    // Failures from here on carry the JPEG's path.
    SCOPED_TRACE(jpeg.toStdString());
    EXPECT_EQ(tags.value(QStringLiteral("IFD0:Artist")).toString(),
              QStringLiteral("Artist %1").arg(k));
    EXPECT_EQ(tags.value(QStringLiteral("IFD0:Copyright")).toString(),
              QStringLiteral("(c) page %1").arg(k));
    EXPECT_EQ(tags.value(QStringLiteral("IFD0:ImageDescription")).toString(),
              QStringLiteral("Description %1").arg(k));
    EXPECT_EQ(tags.value(QStringLiteral("XMP-dc:Title")).toString(),
              QStringLiteral("Title %1").arg(k));
    EXPECT_EQ(tags.value(QStringLiteral("IPTC:Keywords")).toString(),
              QStringLiteral("page%1").arg(k));
    // TIFF strip layout tags must not be copied into the JPEG's IFD0.
    EXPECT_FALSE(tags.contains(QStringLiteral("IFD0:StripOffsets")));
  }
}

}  // namespace
}  // namespace halcyra::test
