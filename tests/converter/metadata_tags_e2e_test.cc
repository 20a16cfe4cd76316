// EXIF, XMP and IPTC of the page's directory reach the JPEG, checked with
// exiftool; damaged metadata never costs the picture.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "exiftool_probe.h"
#include "jpeg_probe.h"
#include "metadata_fixture.h"
#include "run_program.h"
#include "temp_folder.h"
#include "test_pattern.h"
#include "tiff_fixture.h"

namespace halcyra::converter::testing {
namespace {

// The page is wider than it is tall, so a quarter turn shows up as swapped JPEG dimensions: 48 x
// 32 stored becomes 32 x 48.
constexpr uint32_t kWidth = 48;
constexpr uint32_t kHeight = 32;

PageRecipe Page() {
  PageRecipe recipe;
  recipe.width = kWidth;
  recipe.height = kHeight;
  // Each pixel's three samples come from the shared test pattern, so ExpectedPixels can rebuild
  // the same values without the TIFF.
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
    const Rgb color = ColorAt(x, y);
    for (int i = 0; i < 3; ++i) s[i] = color[i];
  };
  return recipe;
}

// The page's pixels as written, for comparison with the JPEG.
std::vector<uint8_t> ExpectedPixels() {
  // Rows run top to bottom and each pixel adds three bytes, giving 48 * 32 * 3 = 4608 bytes; this
  // matches an unturned JPEG only, so callers use it just for pages without Orientation.
  std::vector<uint8_t> pixels;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const Rgb color = ColorAt(x, y);
      pixels.insert(pixels.end(), color.begin(), color.end());
    }
  }
  return pixels;
}

std::vector<uint8_t> SrgbProfile() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // lcms2 is called twice: first with a null buffer to learn the profile's size, then again to
  // fill a buffer of that size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// The dc:title and dc:creator elements, placed in the XMP packets built below; the first test
// expects them back as XMP-dc:Title and XMP-dc:Creator.
const char kTitleElements[] =
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour at dawn</rdf:li></rdf:Alt>"
    "</dc:title>\n<dc:creator><rdf:Seq><rdf:li>R. Vale</rdf:li></rdf:Seq></dc:creator>";

void SetExif(TIFF* tif) {
  // Exposure 1/125 is read back by exiftool as 0.008, and the pixel dimensions are given unturned
  // so the test can see them swapped in the JPEG.
  TIFFSetField(tif, EXIFTAG_DATETIMEORIGINAL, "2024:05:06 07:08:09");
  TIFFSetField(tif, EXIFTAG_EXPOSURETIME, 1.0 / 125);
  TIFFSetField(tif, EXIFTAG_FNUMBER, 2.8);
  const uint16_t iso[] = {200};
  TIFFSetField(tif, EXIFTAG_ISOSPEEDRATINGS, 1, iso);
  TIFFSetField(tif, EXIFTAG_LENSMODEL, "Wide 24");
  TIFFSetField(tif, EXIFTAG_PIXELXDIMENSION, kWidth);
  TIFFSetField(tif, EXIFTAG_PIXELYDIMENSION, kHeight);
}

void SetGps(TIFF* tif) {
  const uint8_t version[] = {2, 3, 0, 0};
  TIFFSetField(tif, GPSTAG_VERSIONID, version);
  TIFFSetField(tif, GPSTAG_LATITUDEREF, "N");
  // 48 deg 51' 29.64" N and 2 deg 17' 40.2" W, stored as three rationals each; the test compares
  // decimal degrees rather than the rationals.
  SetRationals(tif, GPSTAG_LATITUDE, {48, 51, 29.64});
  TIFFSetField(tif, GPSTAG_LONGITUDEREF, "W");
  SetRationals(tif, GPSTAG_LONGITUDE, {2, 17, 40.2});
}

MetadataRecipe FullMetadata() {
  MetadataRecipe m;
  m.text = {{TIFFTAG_MAKE, "Acme Optics"},
            {TIFFTAG_MODEL, "Lumen 7"},
            {TIFFTAG_ARTIST, "R. Vale"},
            {TIFFTAG_COPYRIGHT, "(c) 2024 R. Vale"},
            {TIFFTAG_IMAGEDESCRIPTION, "Harbour"},
            {TIFFTAG_SOFTWARE, "scan 2.1"},
            {TIFFTAG_DATETIME, "2024:05:06 10:11:12"},
            {TIFFTAG_HOSTCOMPUTER, "desk-3"},
            {TIFFTAG_DOCUMENTNAME, "harbour.tif"},
            {TIFFTAG_PAGENAME, "front"}};
  m.exif = SetExif;
  m.gps = SetGps;
  // Orientation 6 goes into the XMP as well, so the test can check that the XMP copy is also reset
  // to 1 after the pixels are turned.
  m.xmp = XmpPacket("tiff:Orientation=\"6\"", kTitleElements, 2000);
  // Two keyword records (2:25) and a caption (2:120); exiftool lists repeated keywords joined by
  // '|', hence "harbour|dawn".
  m.iptc = IptcRecords({{2, 25, "harbour"}, {2, 25, "dawn"}, {2, 120, "Boats at the quay"}});
  return m;
}

// The outcome of one conversion: the program's exit status and stderr, the decoded pixels, the
// JPEG's APP segments in file order, and exiftool's tags.
struct Converted {
  ProgramResult run;
  DecodedJpeg jpeg;
  std::vector<JpegSegment> segments;
  // Left empty when exiftool is not installed; only tests that start with REQUIRE_EXIFTOOL read
  // it.
  ExiftoolTags tags;
};

// Writes the page, adds the metadata, lets `patch` damage the file's bytes,
// converts it and reads the result back.
Converted Convert(const PageRecipe& page, const MetadataRecipe& metadata,
                  const std::function<void(std::vector<uint8_t>*)>& patch = nullptr) {
  TempFolder folder;
  const auto tiff = folder / "m.tif";
  std::string error;
  // EXPECT rather than ASSERT, because an ASSERT here would only leave this helper and still
  // return a half-built result.
  EXPECT_TRUE(WriteTiff(tiff, {page}, &error)) << error;
  EXPECT_TRUE(AddMetadata(tiff, metadata, &error)) << error;
  // The patch runs after libtiff has closed the file, so it edits the final bytes and libtiff
  // never gets to read or repair the damage.
  if (patch) {
    std::vector<uint8_t> bytes = ReadBytes(tiff);
    patch(&bytes);
    WriteBytes(tiff, bytes);
  }
  Converted out;
  // The converter writes m.jpg beside m.tif, named after the input up to its first dot.
  out.run = RunConverter({"-q", "90", "-out", "jpeg", tiff.string()});
  out.jpeg = DecodeJpegFile(folder / "m.jpg");
  out.segments = AppSegments(ReadBytes(folder / "m.jpg"));
  // Reading tags only when exiftool is present lets the tests that skip it still run Convert.
  if (ExiftoolAvailable()) out.tags = ReadWithExiftool(folder / "m.jpg");
  return out;
}

// A macro rather than a helper function, because GTEST_SKIP only returns from the function it is
// written in, and that must be the test body.
#define REQUIRE_EXIFTOOL() \
  if (!ExiftoolAvailable()) GTEST_SKIP() << "exiftool is not installed (libimage-exiftool-perl)"

TEST(MetadataTagsTest, PageMetadataReachesTheJpeg) {
  REQUIRE_EXIFTOOL();
  PageRecipe page = Page();
  // Orientation 6 stores the page turned a quarter: the converter must turn the pixels and then
  // report Orientation 1 everywhere it writes it.
  page.orientation = 6;
  page.x_resolution = 300;
  page.y_resolution = 280;  // within 10 %: not stretched
  page.icc = SrgbProfile();
  const Converted out = Convert(page, FullMetadata());
  ASSERT_EQ(out.run.exit_code, 0) << out.run.stderr_text;
  EXPECT_EQ(out.run.stderr_text, "");
  ASSERT_TRUE(out.jpeg.ok) << out.jpeg.error;
  // Orientation 6 swaps the axes, so the 48-wide page comes out 32 wide and 48 tall.
  EXPECT_EQ(out.jpeg.width, kHeight);  // turned upright
  EXPECT_EQ(out.jpeg.height, kWidth);
  // The embedded sRGB profile must come through byte for byte.
  EXPECT_EQ(out.jpeg.icc, page.icc);
  ASSERT_TRUE(out.tags.ok) << out.tags.error;
  const ExiftoolTags& t = out.tags;

  // Orientation reads 1 because the pixels are already turned; X and Y resolution and the EXIF
  // image width and height are swapped for the same reason (300 x 280 becomes 280 x 300, and 48 x
  // 32 becomes 32 x 48).
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"IFD0:Make", "Acme Optics"},
      {"IFD0:Model", "Lumen 7"},
      {"IFD0:Artist", "R. Vale"},
      {"IFD0:Copyright", "(c) 2024 R. Vale"},
      {"IFD0:ImageDescription", "Harbour"},
      {"IFD0:Software", "scan 2.1"},
      {"IFD0:ModifyDate", "2024:05:06 10:11:12"},
      {"IFD0:HostComputer", "desk-3"},
      {"IFD0:DocumentName", "harbour.tif"},
      {"IFD0:PageName", "front"},
      {"IFD0:Orientation", "1"},
      // The JFIF header's resolution, turned with the page.
      {"IFD0:XResolution", "280"},
      {"IFD0:YResolution", "300"},
      {"IFD0:ResolutionUnit", "2"},
      {"ExifIFD:DateTimeOriginal", "2024:05:06 07:08:09"},
      {"ExifIFD:ExposureTime", "0.008"},
      {"ExifIFD:FNumber", "2.8"},
      {"ExifIFD:ISO", "200"},
      {"ExifIFD:LensModel", "Wide 24"},
      {"ExifIFD:ExifImageWidth", std::to_string(kHeight)},
      {"ExifIFD:ExifImageHeight", std::to_string(kWidth)},
      {"GPS:GPSVersionID", "2 3 0 0"},
      {"GPS:GPSLatitudeRef", "N"},
      {"GPS:GPSLongitudeRef", "W"},
      {"XMP-dc:Title", "Harbour at dawn"},
      {"XMP-dc:Creator", "R. Vale"},
      {"XMP-tiff:Orientation", "1"},
      {"IPTC:Keywords", "harbour|dawn"},
      {"IPTC:Caption-Abstract", "Boats at the quay"},
  };
  // The key is streamed with each failure, so a mismatch names the tag.
  for (const auto& [key, value] : expected) EXPECT_EQ(t.Get(key), value) << key;
  // 48 + 51/60 + 29.64/3600 = 48.858233...; the 1e-6 tolerance absorbs the rounding of the stored
  // rationals.
  EXPECT_NEAR(std::atof(t.Get("GPS:GPSLatitude").c_str()), 48 + 51 / 60.0 + 29.64 / 3600, 1e-6);
  // 2 + 17/60 + 40.2/3600 = 2.294500.
  EXPECT_NEAR(std::atof(t.Get("GPS:GPSLongitude").c_str()), 2 + 17 / 60.0 + 40.2 / 3600, 1e-6);
  // Any warning from exiftool means some segment it parsed was malformed, even if every expected
  // tag was found.
  EXPECT_FALSE(t.Has("ExifTool:Warning")) << t.Get("ExifTool:Warning");

  // None of the TIFF's layout tags.
  for (const char* name :
       {"StripOffsets", "StripByteCounts", "RowsPerStrip", "Compression", "BitsPerSample",
        "PhotometricInterpretation", "SamplesPerPixel", "ImageWidth", "ImageHeight",
        "PlanarConfiguration", "TileOffsets", "TileByteCounts", "FillOrder", "ICC_Profile"}) {
    // These tags describe the TIFF's own storage and are meaningless in a JPEG; each is checked in
    // the main directory, the EXIF directory and the thumbnail directory.
    for (const char* group : {"IFD0:", "ExifIFD:", "IFD1:"}) {
      EXPECT_FALSE(t.Has(std::string(group) + name)) << group << name;
    }
  }

  // JFIF, EXIF, XMP, IPTC, then the profile.
  ASSERT_EQ(out.segments.size(), 5u);
  // The identifiers are built with an explicit length so that their trailing NULs are compared; a
  // plain literal would stop at the first NUL.
  EXPECT_TRUE(out.segments[0].StartsWith(std::string("JFIF\0", 5)));
  EXPECT_TRUE(out.segments[1].code == 0xe1 &&
              out.segments[1].StartsWith(std::string("Exif\0\0", 6)));
  EXPECT_TRUE(out.segments[2].code == 0xe1 &&
              out.segments[2].StartsWith(std::string("http://ns.adobe.com/xap/1.0/\0", 29)));
  EXPECT_TRUE(out.segments[3].code == 0xed &&
              out.segments[3].StartsWith(std::string("Photoshop 3.0\0", 14)));
  EXPECT_TRUE(out.segments[4].code == 0xe2 && out.segments[4].StartsWith("ICC_PROFILE"));
}

TEST(MetadataTagsTest, IptcComesFromEitherTag) {
  REQUIRE_EXIFTOOL();
  const std::vector<uint8_t> records =
      IptcRecords({{2, 25, "quay"}, {2, 120, "Nets drying"}, {2, 80, "R. Vale"}});
  // A resource other than IPTC comes first, so the converter has to walk the resource list to find
  // the IPTC one (0x0404), and must not carry the other one.
  std::vector<uint8_t> resources = PhotoshopResource(0x03ed, std::vector<uint8_t>(16, 1));
  const std::vector<uint8_t> iptc_resource = PhotoshopResource(0x0404, records);
  resources.insert(resources.end(), iptc_resource.begin(), iptc_resource.end());
  // Each case delivers the same records by another route: the IPTC tag itself, that tag retyped as
  // LONGs, or a Photoshop resource block; the by-line differs in the last case only.
  const struct {
    const char* name;
    std::vector<uint8_t> iptc;
    std::vector<uint8_t> photoshop;
    const char* by_line;
    bool as_longs = false;
  } cases[] = {
      {"IPTC tag", records, {}, "R. Vale"},
      {"IPTC tag stored as LONGs", records, {}, "R. Vale", true},
      {"Photoshop resources", {}, resources, "R. Vale"},
      {"odd-sized records",
       IptcRecords({{2, 25, "quay"}, {2, 120, "Nets drying"}, {2, 80, "Al"}}),
       {},
       "Al"},
  };
  for (const auto& c : cases) {
    MetadataRecipe m;
    m.iptc = c.iptc;
    m.photoshop = c.photoshop;
    // The patch is passed in every case but changes the file only when as_longs is set, retyping
    // the IPTC tag's entry in place after libtiff has written it.
    const Converted out = Convert(Page(), m, [&c](std::vector<uint8_t>* b) {
      if (c.as_longs) {
        ASSERT_TRUE(RetypeAsLongs(b, TIFFTAG_RICHTIFFIPTC));
      }
    });
    ASSERT_EQ(out.run.exit_code, 0) << c.name << ": " << out.run.stderr_text;
    ASSERT_TRUE(out.tags.ok) << out.tags.error;
    EXPECT_EQ(out.tags.Get("IPTC:Keywords"), "quay") << c.name;
    EXPECT_EQ(out.tags.Get("IPTC:Caption-Abstract"), "Nets drying") << c.name;
    EXPECT_EQ(out.tags.Get("IPTC:By-line"), c.by_line) << c.name;
    // Only the IPTC resource is carried, and no EXIF is made up for it.
    EXPECT_FALSE(out.tags.Has("Photoshop:XResolution")) << c.name;
    // Only IPTC was given, so the converter must not produce an EXIF main directory of its own.
    EXPECT_TRUE(out.tags.InGroup("IFD0").empty()) << c.name;
  }
}

// Neither a turned page nor stated resolution is metadata: both must end up in the JFIF header and
// the pixels, with no EXIF segment made for them.
TEST(MetadataTagsTest, PagesWithoutMetadataGetOnlyTheJfifHeader) {
  PageRecipe turned = Page();
  turned.orientation = 6;
  turned.x_resolution = 200;
  turned.y_resolution = 200;
  for (const PageRecipe& page : {Page(), turned}) {
    const Converted out = Convert(page, MetadataRecipe{});
    ASSERT_EQ(out.run.exit_code, 0) << out.run.stderr_text;
    // Exactly one APP segment, the JFIF header.
    ASSERT_EQ(out.segments.size(), 1u);
    EXPECT_TRUE(out.segments[0].StartsWith(std::string("JFIF\0", 5)));
  }
}

// Exiv2 and the libraries it needs cost every page their loading, so only a page
// with metadata loads them; the dynamic loader's trace names what the converter
// loads.
TEST(MetadataTagsTest, OnlyPagesWithMetadataLoadExiv2) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test, so the loop below is not reached on Windows.
  GTEST_SKIP() << "on Windows Exiv2 is linked into the converter, and there is no loader trace";
#endif
  MetadataRecipe make;
  make.text = {{TIFFTAG_MAKE, "Acme Optics"}};
  const struct {
    const char* name;
    MetadataRecipe metadata;
    bool loads;
  } cases[] = {{"no metadata", {}, false}, {"Make", make, true}};
  for (const auto& c : cases) {
    TempFolder folder;
    const auto tiff = folder / "m.tif";
    std::string error;
    ASSERT_TRUE(WriteTiff(tiff, {Page()}, &error)) << error;
    ASSERT_TRUE(AddMetadata(tiff, c.metadata, &error)) << error;
    // LD_DEBUG=libs makes the glibc dynamic loader trace each library it loads to stderr;
    // /usr/bin/env sets it for the converter alone, and the test then searches that stderr for
    // libexiv2.
    const ProgramResult run = RunProgram({"/usr/bin/env", "LD_DEBUG=libs", ConverterPath(), "-q",
                                          "90", "-out", "jpeg", tiff.string()});
    ASSERT_EQ(run.exit_code, 0) << c.name << ": " << run.stderr_text;
    EXPECT_EQ(run.stderr_text.find("libexiv2") != std::string::npos, c.loads) << c.name;
    const std::vector<JpegSegment> segments = AppSegments(ReadBytes(folder / "m.jpg"));
    // With Make present, the JFIF header is followed by one EXIF segment; without metadata, the
    // JFIF header is the only segment.
    ASSERT_EQ(segments.size(), c.loads ? 2u : 1u) << c.name;
    if (c.loads) {
      EXPECT_TRUE(segments[1].StartsWith(std::string("Exif\0\0", 6))) << c.name;
    }
  }
}

// A file's first directory offset, from its header.
uint32_t FirstDirectory(const std::vector<uint8_t>& b) {
  // Reads bytes 4..7 of the header as little-endian, matching how the fixture writes files; b[7]
  // is widened first because shifting a byte of 128 or more left by 24 as int would overflow.
  return b[4] | (b[5] << 8) | (b[6] << 16) | (uint32_t{b[7]} << 24);
}

TEST(MetadataTagsTest, DamagedMetadataNeverCostsThePicture) {
  REQUIRE_EXIFTOOL();
  MetadataRecipe exif_only;
  exif_only.text = {{TIFFTAG_MAKE, "Acme Optics"}};
  exif_only.exif = SetExif;
  // Adds Make to a recipe, so that EXIF is written and the test can check that it survives beside
  // the damaged part.
  auto with_make = [](MetadataRecipe m) {
    m.text = {{TIFFTAG_MAKE, "Acme Optics"}};
    return m;
  };
  MetadataRecipe truncated_xmp;
  truncated_xmp.xmp = XmpPacket("", kTitleElements);
  // Halving the packet cuts it mid-element, so its XML cannot be parsed.
  truncated_xmp.xmp.resize(truncated_xmp.xmp.size() / 2);
  MetadataRecipe huge_xmp;
  // 70000 characters of description cannot fit in one JPEG segment, whose payload is at most 65533
  // bytes; the description is expected to be dropped.
  huge_xmp.xmp =
      XmpPacket("", "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
                        std::string(70000, 'w') + "</rdf:li></rdf:Alt></dc:description>");
  MetadataRecipe padded_xmp;
  // The case name calls the third argument padding: here the packet only exceeds the limit through
  // it, so the title is expected to survive.
  padded_xmp.xmp = XmpPacket("", kTitleElements, 70000);
  MetadataRecipe truncated_iptc;
  truncated_iptc.iptc = IptcRecords({{2, 25, "quay"}, {2, 120, std::string(300, 'c')}});
  // Cutting 200 bytes off a 300-byte caption leaves a caption record whose stated length runs past
  // the end of the data.
  truncated_iptc.iptc.resize(truncated_iptc.iptc.size() - 200);
  MetadataRecipe garbage_photoshop;
  garbage_photoshop.photoshop = {'8', 'B', 'I', 'M', 4, 4, 9, 0, 0xff, 0xff, 0xff, 0xf0, 0x1c, 2};

  const struct {
    const char* name;
    MetadataRecipe metadata;
    std::function<void(std::vector<uint8_t>*)> patch;
    std::string kept;  // a tag that must survive ("" for none)
    std::string lost;  // a tag that must not appear ("" for none)
  } cases[] = {
      {"EXIF directory past the end", exif_only,
       [](std::vector<uint8_t>* b) {
         // The EXIF directory offset is moved 999 bytes past the end of the file.
         ASSERT_TRUE(PatchEntryValue(b, TIFFTAG_EXIFIFD, static_cast<uint32_t>(b->size() + 999)));
       },
       "IFD0:Make", "ExifIFD:DateTimeOriginal"},
      {"EXIF directory inside the pixels", exif_only,
       [](std::vector<uint8_t>* b) { ASSERT_TRUE(PatchEntryValue(b, TIFFTAG_EXIFIFD, 8)); },
       "IFD0:Make", "ExifIFD:DateTimeOriginal"},
      {"EXIF directory is the page's own", exif_only,
       [](std::vector<uint8_t>* b) {
         // Pointing the EXIF directory at IFD0 would copy the page's layout tags into EXIF; the
         // lost tag checks that ExifIFD:StripOffsets never appears.
         ASSERT_TRUE(PatchEntryValue(b, TIFFTAG_EXIFIFD, FirstDirectory(*b)));
       },
       "IFD0:Make", "ExifIFD:StripOffsets"},
      {"EXIF directory cut short", exif_only,
       [](std::vector<uint8_t>* b) {
         // Only 5 bytes are left at that offset: room for the 2-byte entry count, but not for a
         // single 12-byte entry.
         ASSERT_TRUE(PatchEntryValue(b, TIFFTAG_EXIFIFD, static_cast<uint32_t>(b->size() - 5)));
       },
       "IFD0:Make", "ExifIFD:DateTimeOriginal"},
      {"truncated XMP", with_make(truncated_xmp), nullptr, "IFD0:Make", "XMP-dc:Title"},
      {"XMP over 64 KB", with_make(huge_xmp), nullptr, "IFD0:Make", "XMP-dc:Description"},
      {"XMP over 64 KB of padding", padded_xmp, nullptr, "XMP-dc:Title", ""},
      {"truncated IPTC", with_make(truncated_iptc), nullptr, "IFD0:Make", "IPTC:Caption-Abstract"},
      {"damaged Photoshop resources", with_make(garbage_photoshop), nullptr, "IFD0:Make",
       "IPTC:Keywords"},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the case name to every failure in this iteration, including the ones
    // inside the helpers.
    SCOPED_TRACE(c.name);
    const Converted out = Convert(Page(), c.metadata, c.patch);
    ASSERT_EQ(out.run.exit_code, 0) << out.run.stderr_text;
    EXPECT_EQ(out.run.stderr_text, "");
    ASSERT_TRUE(out.jpeg.ok) << out.jpeg.error;
    // The page has no Orientation, so the size is unchanged and the pixels compare directly with
    // ExpectedPixels.
    ASSERT_EQ(out.jpeg.width, kWidth);
    ASSERT_EQ(out.jpeg.height, kHeight);
    // A PSNR of 27 dB or more shows the picture itself came through whole, not just a JPEG of the
    // right size.
    EXPECT_GE(Psnr(out.jpeg.pixels, ExpectedPixels()), 27.0);
    ASSERT_TRUE(out.tags.ok) << out.tags.error;
    if (!c.kept.empty()) {
      EXPECT_TRUE(out.tags.Has(c.kept)) << c.kept;
    }
    if (!c.lost.empty()) {
      EXPECT_FALSE(out.tags.Has(c.lost)) << c.lost;
    }
    // A JPEG segment's 16-bit length counts its own two bytes, so no payload may exceed 65535 - 2
    // = 65533 bytes.
    for (const JpegSegment& segment : out.segments) EXPECT_LE(segment.bytes.size(), 65533u);
  }
}

// Metadata as another program writes it into a TIFF, in either byte order.
TEST(MetadataTagsTest, MetadataWrittenByExiftoolIsCarried) {
  REQUIRE_EXIFTOOL();
  // tiffcp with -L or -B rewrites the same page little-endian or big-endian, so the converter's
  // metadata reader is exercised in both byte orders.
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
    TempFolder folder;
    const auto tiff = folder / "w.tif";
    std::string error;
    ASSERT_TRUE(WriteTiff(folder / "page.tif", {Page()}, &error)) << error;
    const ProgramResult copy = RunProgram({"/usr/bin/env", "tiffcp", big_endian ? "-B" : "-L",
                                           (folder / "page.tif").string(), tiff.string()});
    ASSERT_EQ(copy.exit_code, 0) << copy.stderr_text;
    // The '#' suffix makes exiftool take 8 as a number rather than as a printed orientation name.
    const ProgramResult write =
        RunProgram({"/usr/bin/env", "exiftool", "-q", "-overwrite_original", "-Make=Acme Optics",
                    "-Orientation#=8", "-ExifIFD:DateTimeOriginal=2023:01:02 03:04:05",
                    "-ExifIFD:ExposureTime=0.004", "-GPSLatitude=10.5", "-GPSLatitudeRef=S",
                    "-XMP-dc:Title=Nets", "-XMP-tiff:Orientation#=8", "-IPTC:Keywords=quay",
                    "-IPTC:Keywords=nets", "-IPTC:Caption-Abstract=Drying", tiff.string()});
    ASSERT_EQ(write.exit_code, 0) << write.stderr_text;
    const ProgramResult run = RunConverter({"-q", "90", "-out", "jpeg", tiff.string()});
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    const DecodedJpeg jpeg = DecodeJpegFile(folder / "w.jpg");
    ASSERT_TRUE(jpeg.ok) << jpeg.error;
    // Orientation 8 is a quarter turn too, so the JPEG is 32 wide, as with 6.
    EXPECT_EQ(jpeg.width, kHeight);  // orientation 8 turns the page
    const ExiftoolTags t = ReadWithExiftool(folder / "w.jpg");
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_EQ(t.Get("IFD0:Make"), "Acme Optics");
    EXPECT_EQ(t.Get("IFD0:Orientation"), "1");
    EXPECT_EQ(t.Get("ExifIFD:DateTimeOriginal"), "2023:01:02 03:04:05");
    EXPECT_EQ(t.Get("ExifIFD:ExposureTime"), "0.004");
    EXPECT_EQ(t.Get("GPS:GPSLatitudeRef"), "S");
    EXPECT_NEAR(std::atof(t.Get("GPS:GPSLatitude").c_str()), 10.5, 1e-6);
    EXPECT_EQ(t.Get("XMP-dc:Title"), "Nets");
    EXPECT_EQ(t.Get("XMP-tiff:Orientation"), "1");
    EXPECT_EQ(t.Get("IPTC:Keywords"), "quay|nets");
    EXPECT_EQ(t.Get("IPTC:Caption-Abstract"), "Drying");
  }
}

}  // namespace
}  // namespace halcyra::converter::testing
