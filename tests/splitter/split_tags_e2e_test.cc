// Each page file carries its own page's tags and EXIF and GPS directories.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "splitter_support.h"
#include "temp_folder.h"
#include "test_pattern.h"

namespace halcyra::splitter::testing {
namespace {

using converter::testing::TempFolder;

// What one page carries; each page's values differ.
struct PageTags {
  // Compared exactly after the round trip, so the fixture values must come back from libtiff
  // unchanged.
  float x_resolution = 0;
  float y_resolution = 0;
  uint16_t resolution_unit = 0;
  std::vector<uint8_t> icc;
  std::string xmp;
  std::vector<uint8_t> iptc;
  std::vector<uint8_t> photoshop;
  std::string artist;
  std::string copyright;
  std::string description;
  std::string date_time_original;  // EXIF
  // Three values, following the GPS layout of degrees, minutes and seconds.
  std::vector<double> latitude;    // GPS
  std::string latitude_ref;        // GPS

  // Compares every field, floats with ==; the fixture self-check in the test relies on it.
  bool operator==(const PageTags&) const = default;
};

// Every value is derived from `page`, so a page file carrying another page's tags fails the
// comparison. For example, page 2 gives resolutions 102 and 202 in centimetres, latitude {12, 30,
// 15.5} and ref "S".
PageTags TagsOfPage(int page) {
  PageTags tags;
  tags.x_resolution = 100.0f + page;
  tags.y_resolution = 200.0f + page;
  tags.resolution_unit = page == 2 ? RESUNIT_CENTIMETER : RESUNIT_INCH;
  // The cast wraps modulo 256: for page 3 and i = 100, 307 becomes 51.
  for (int i = 0; i < 132; ++i) tags.icc.push_back(static_cast<uint8_t>(i * page + 7));
  tags.xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">page " + std::to_string(page) + "</x:xmpmeta>";
  for (int i = 0; i < 16; ++i) tags.iptc.push_back(static_cast<uint8_t>(0x1C + i + page));
  for (int i = 0; i < 24; ++i) tags.photoshop.push_back(static_cast<uint8_t>(0x38 + i * page));
  tags.artist = "Artist of page " + std::to_string(page);
  tags.copyright = "(c) page " + std::to_string(page);
  tags.description = "Description " + std::to_string(page);
  tags.date_time_original =
      "2024:0" + std::to_string(page) + ":1" + std::to_string(page) + " 10:20:30";
  tags.latitude = {10.0 + page, 30.0, 15.5};
  tags.latitude_ref = page == 2 ? "S" : "N";
  return tags;
}

// Counted byte tags are stored as their own element type (IPTC may be LONG).
void SetBytes(TIFF* tif, uint32_t tag, const std::vector<uint8_t>& bytes) {
  // The count is in elements of the tag's own type: 16 IPTC bytes stored as LONG (width 4) give a
  // count of 4. Any bytes beyond a whole element are dropped by the division.
  const int width = TIFFDataWidth(TIFFFieldDataType(TIFFFieldWithTag(tif, tag)));
  TIFFSetField(tif, tag, static_cast<uint32_t>(bytes.size() / width), bytes.data());
}

std::vector<uint8_t> GetBytes(TIFF* tif, uint32_t tag) {
  uint32_t count = 0;
  const uint8_t* data = nullptr;
  // An absent tag gives an empty vector. `count` is in elements, so it is multiplied back by the
  // element width to get bytes.
  if (!TIFFGetField(tif, tag, &count, &data) || data == nullptr) return {};
  const int width = TIFFDataWidth(TIFFFieldDataType(TIFFFieldWithTag(tif, tag)));
  return std::vector<uint8_t>(data, data + size_t{count} * width);
}

std::string GetText(TIFF* tif, uint32_t tag) {
  const char* text = nullptr;
  return TIFFGetField(tif, tag, &text) && text != nullptr ? text : "";
}

// Must be called while the GPS directory is the current one, because GPS tags are only looked up
// in that directory's field set. Size 8 means the library exchanges this rational as double,
// otherwise as float.
bool GpsRationalsAreDouble(TIFF* tif) {
  return TIFFFieldSetGetSize(TIFFFieldWithTag(tif, GPSTAG_LATITUDE)) == 8;
}

// Writes the EXIF and GPS directories of every page first, then the pages, each pointing at its
// own: the pages need not be revisited.
void WriteTaggedPages(const std::filesystem::path& path, int pages) {
  TIFF* tif = converter::testing::OpenTiff(path, "w");
  ASSERT_NE(tif, nullptr);
  // Indexed by page number from 1; index 0 is never used.
  std::vector<uint64_t> exif(pages + 1), gps(pages + 1);
  for (int page = 1; page <= pages; ++page) {
    const PageTags tags = TagsOfPage(page);
    // libtiff 4.5 starts a directory without freeing the values of the one before.
    TIFFFreeDirectory(tif);
    ASSERT_EQ(TIFFCreateEXIFDirectory(tif), 0);
    TIFFSetField(tif, EXIFTAG_DATETIMEORIGINAL, tags.date_time_original.c_str());
    // Writes the directory and stores its file offset in exif[page], for the page directory to
    // point at later.
    ASSERT_TRUE(TIFFWriteCustomDirectory(tif, &exif[page]));
    TIFFFreeDirectory(tif);
    ASSERT_EQ(TIFFCreateGPSDirectory(tif), 0);
    const uint8_t version[4] = {2, 3, 0, 0};
    TIFFSetField(tif, GPSTAG_VERSIONID, version);
    TIFFSetField(tif, GPSTAG_LATITUDEREF, tags.latitude_ref.c_str());
    // Passing doubles where the library reads floats, or the reverse, would store the wrong
    // numbers.
    if (GpsRationalsAreDouble(tif)) {
      TIFFSetField(tif, GPSTAG_LATITUDE, tags.latitude.data());
    } else {
      const float latitude[3] = {static_cast<float>(tags.latitude[0]),
                                 static_cast<float>(tags.latitude[1]),
                                 static_cast<float>(tags.latitude[2])};
      TIFFSetField(tif, GPSTAG_LATITUDE, latitude);
    }
    ASSERT_TRUE(TIFFWriteCustomDirectory(tif, &gps[page]));
  }
  // Drops the last GPS directory's values; TIFFCreateDirectory then returns to the ordinary image
  // tag set.
  TIFFFreeDirectory(tif);
  ASSERT_EQ(TIFFCreateDirectory(tif), 0);
  for (int page = 1; page <= pages; ++page) {
    const PageTags tags = TagsOfPage(page);
    // A 16 x 8 RGB page. With ROWSPERSTRIP equal to the height it fits in one strip of 16 * 8 * 3
    // = 384 bytes.
    const PageRecipe recipe = NumberedPage(page, 16, 8);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, recipe.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, recipe.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, recipe.height);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, tags.x_resolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, tags.y_resolution);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, tags.resolution_unit);
    // ICC and XMP are counted in bytes. The XMP string is written without a terminating NUL, so
    // ReadTags reads it back as raw bytes.
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(tags.icc.size()), tags.icc.data());
    TIFFSetField(tif, TIFFTAG_XMLPACKET, static_cast<uint32_t>(tags.xmp.size()), tags.xmp.data());
    SetBytes(tif, TIFFTAG_RICHTIFFIPTC, tags.iptc);
    SetBytes(tif, TIFFTAG_PHOTOSHOP, tags.photoshop);
    TIFFSetField(tif, TIFFTAG_ARTIST, tags.artist.c_str());
    TIFFSetField(tif, TIFFTAG_COPYRIGHT, tags.copyright.c_str());
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, tags.description.c_str());
    // The offsets are already known because the EXIF and GPS directories were written first.
    TIFFSetField(tif, TIFFTAG_EXIFIFD, exif[page]);
    TIFFSetField(tif, TIFFTAG_GPSIFD, gps[page]);
    std::vector<uint8_t> pixels;
    double s[3];
    for (uint32_t y = 0; y < recipe.height; ++y)
      for (uint32_t x = 0; x < recipe.width; ++x) {
        recipe.pixel(x, y, s);
        for (double v : s) pixels.push_back(static_cast<uint8_t>(v));
      }
    ASSERT_GE(TIFFWriteEncodedStrip(tif, 0, pixels.data(), static_cast<tmsize_t>(pixels.size())),
              0);
    // Finishes this page's directory and starts a fresh one for the next page.
    ASSERT_TRUE(TIFFWriteDirectory(tif));
  }
  TIFFClose(tif);
}

// `directory` is zero-based. On an unreadable file or directory it records a test failure and
// returns default-constructed tags.
PageTags ReadTags(const std::filesystem::path& path, int directory) {
  PageTags tags;
  TIFF* tif = converter::testing::OpenTiff(path, "r");
  if (tif == nullptr || !TIFFSetDirectory(tif, static_cast<tdir_t>(directory))) {
    ADD_FAILURE() << "cannot read " << path << " directory " << directory;
    if (tif != nullptr) TIFFClose(tif);
    return tags;
  }
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &tags.x_resolution);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &tags.y_resolution);
  TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &tags.resolution_unit);
  tags.icc = GetBytes(tif, TIFFTAG_ICCPROFILE);
  const std::vector<uint8_t> xmp = GetBytes(tif, TIFFTAG_XMLPACKET);
  tags.xmp.assign(xmp.begin(), xmp.end());
  tags.iptc = GetBytes(tif, TIFFTAG_RICHTIFFIPTC);
  tags.photoshop = GetBytes(tif, TIFFTAG_PHOTOSHOP);
  tags.artist = GetText(tif, TIFFTAG_ARTIST);
  tags.copyright = GetText(tif, TIFFTAG_COPYRIGHT);
  tags.description = GetText(tif, TIFFTAG_IMAGEDESCRIPTION);
  uint64_t exif = 0, gps = 0;
  // Both pointers are read before leaving the main directory. After TIFFReadEXIFDirectory the
  // current directory is the EXIF one, and the main tags can no longer be read.
  TIFFGetField(tif, TIFFTAG_EXIFIFD, &exif);
  TIFFGetField(tif, TIFFTAG_GPSIFD, &gps);
  // An offset of 0 means the page has no such directory, and the field stays empty.
  if (exif != 0 && TIFFReadEXIFDirectory(tif, exif)) {
    tags.date_time_original = GetText(tif, EXIFTAG_DATETIMEORIGINAL);
  }
  if (gps != 0 && TIFFReadGPSDirectory(tif, gps)) {
    tags.latitude_ref = GetText(tif, GPSTAG_LATITUDEREF);
    void* values = nullptr;
    // The library returns a pointer to three values, typed by the same size check used when
    // writing.
    if (TIFFGetField(tif, GPSTAG_LATITUDE, &values) && values != nullptr) {
      for (int i = 0; i < 3; ++i) {
        tags.latitude.push_back(GpsRationalsAreDouble(tif) ? static_cast<double*>(values)[i]
                                                           : static_cast<float*>(values)[i]);
      }
    }
  }
  TIFFClose(tif);
  return tags;
}

// The input is first checked through libtiff alone, so a later mismatch is due to the splitter.
// The output of page n is expected at the prefix followed by n, e.g. q2.tif.
TEST(SplitTags, EachPageCarriesItsOwnTagsAndMetadataDirectories) {
  TempFolder folder;
  WriteTaggedPages(folder / "in.tif", 3);
  for (int page = 1; page <= 3; ++page) {
    ASSERT_EQ(ReadTags(folder / "in.tif", page - 1), TagsOfPage(page)) << "fixture page " << page;
  }

  const ProgramResult run = RunSplitter(folder / "in.tif", (folder / "q").string());

  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const auto out = folder / ("q" + std::to_string(page) + ".tif");
    EXPECT_EQ(CountDirectories(out), 1);
    const PageTags got = ReadTags(out, 0);
    const PageTags want = TagsOfPage(page);
    // Comparing field by field names the field that differs, where comparing whole structs would
    // not.
    EXPECT_EQ(got.x_resolution, want.x_resolution);
    EXPECT_EQ(got.y_resolution, want.y_resolution);
    EXPECT_EQ(got.resolution_unit, want.resolution_unit);
    EXPECT_TRUE(got.icc == want.icc);
    EXPECT_EQ(got.xmp, want.xmp);
    EXPECT_TRUE(got.iptc == want.iptc);
    EXPECT_TRUE(got.photoshop == want.photoshop);
    EXPECT_EQ(got.artist, want.artist);
    EXPECT_EQ(got.copyright, want.copyright);
    EXPECT_EQ(got.description, want.description);
    EXPECT_EQ(got.date_time_original, want.date_time_original);
    EXPECT_EQ(got.latitude, want.latitude);
    EXPECT_EQ(got.latitude_ref, want.latitude_ref);
    // Compares against libtiff's decoding of the same input page, which is directory page - 1.
    EXPECT_TRUE(ReadRgba(out).pixels == ReadRgba(folder / "in.tif", page - 1).pixels);
  }
}

}  // namespace
}  // namespace halcyra::splitter::testing
