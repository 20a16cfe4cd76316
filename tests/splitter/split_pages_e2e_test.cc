// Every page comes out as a file of its own with the input page's pixels and, where libtiff
// can write the page's compression, its compressed bytes unchanged.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jpeg_probe.h"
#include "splitter_support.h"
#include "temp_folder.h"
#include "test_pattern.h"

namespace halcyra::splitter::testing {
namespace {

using converter::testing::TempFolder;

// One input layout: `change` edits each page's recipe, and `mode` picks byte order and classic or
// BigTIFF for the whole file.
struct LayoutCase {
  const char* name;
  std::function<void(PageRecipe&)> change;
  // In libtiff's open mode, "b" makes the file big-endian and "8" makes it BigTIFF, so "w8b" gives
  // both.
  const char* mode = "w";  // libtiff's open mode for the input
};

class SplitLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Each layout is written as three 40x37 pages, and each output must decode to the same pixels and
// hold the same raw strips or tiles as its input page.
TEST_P(SplitLayouts, EveryPageKeepsItsPixelsAndCompressedBytes) {
  TempFolder folder;
  std::vector<PageRecipe> pages;
  for (int page = 1; page <= 3; ++page) {
    pages.push_back(NumberedPage(page, 40, 37));
    // The change is applied after NumberedPage, so it overrides the defaults of every page the
    // same way.
    GetParam().change(pages.back());
  }
  std::string error;
  ASSERT_TRUE(converter::testing::WriteTiff(folder / "in.tif", pages, &error, GetParam().mode))
      << error;
  std::filesystem::create_directory(folder / "out");

  const ProgramResult run = RunSplitter(folder / "in.tif", (folder / "out/quenfield").string());

  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.stderr_text, "");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
    names.push_back(entry.path().filename().string());
  // directory_iterator yields entries in no set order, so the names are sorted before they are
  // compared by position.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names,
            (std::vector<std::string>{"quenfield1.tif", "quenfield2.tif", "quenfield3.tif"}));
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const auto out = folder / "out" / names[page - 1];
    // Each output file must hold exactly one directory.
    EXPECT_EQ(CountDirectories(out), 1);
    const RgbaPage expected = ReadRgba(folder / "in.tif", page - 1);
    const RgbaPage got = ReadRgba(out);
    ASSERT_FALSE(expected.pixels.empty());
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    EXPECT_TRUE(got.pixels == expected.pixels);
    // Raw strips are compared as stored, still compressed, so a page that was decoded and
    // re-encoded would fail here even with matching pixels.
    const auto expected_strips = RawStrips(folder / "in.tif", page - 1);
    EXPECT_EQ(expected_strips.size(), RawStrips(out).size());
    EXPECT_TRUE(RawStrips(out) == expected_strips);
  }
}

// Turns a recipe into a one-bit, one-sample page in which 0 is white, for the fax layout.
void Bilevel(PageRecipe& p) {
  p.photometric = PHOTOMETRIC_MINISWHITE;
  p.bits = 1;
  p.samples = 1;
  // The only sample comes from InkAt with the row shifted by 3.
  p.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = converter::testing::InkAt(x, y + 3); };
}

// Each case's name doubles as the gtest parameter name, so a failure names its layout.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SplitLayouts,
    ::testing::Values(LayoutCase{"UncompressedStrips", [](PageRecipe&) {}},
                      LayoutCase{"LzwPredictorStrips",
                                 [](PageRecipe& p) {
                                   p.compression = COMPRESSION_LZW;
                                   p.predictor = PREDICTOR_HORIZONTAL;
                                 }},
                      LayoutCase{"DeflateTiles",
                                 [](PageRecipe& p) {
                                   p.compression = COMPRESSION_ADOBE_DEFLATE;
                                   p.tile_side = 16;
                                 }},
                      LayoutCase{"JpegYCbCr",
                                 [](PageRecipe& p) {
                                   p.compression = COMPRESSION_JPEG;
                                   p.photometric = PHOTOMETRIC_YCBCR;
                                   // The recipe's pixels are given as RGB and stored as YCbCr; 16
                                   // rows per strip give a 37-row page three strips.
                                   p.jpeg_rgb_input = true;
                                   p.rows_per_strip = 16;
                                 }},
                      LayoutCase{"JpegTiles",
                                 [](PageRecipe& p) {
                                   p.compression = COMPRESSION_JPEG;
                                   p.tile_side = 16;
                                 }},
                      LayoutCase{"SeparatePlanesPackBits",
                                 [](PageRecipe& p) {
                                   p.compression = COMPRESSION_PACKBITS;
                                   p.planar = PLANARCONFIG_SEPARATE;
                                 }},
                      LayoutCase{"Rgb16BitLzw",
                                 [](PageRecipe& p) {
                                   p.bits = 16;
                                   p.compression = COMPRESSION_LZW;
                                   auto colour = p.pixel;
                                   // Wraps the recipe's own colour so that its first three samples
                                   // are scaled by 257, which sends 255 to 65535.
                                   p.pixel = [colour](uint32_t x, uint32_t y, double* s) {
                                     colour(x, y, s);
                                     for (int i = 0; i < 3; ++i) s[i] *= 257;
                                   };
                                 }},
                      LayoutCase{"Gray16BitBigEndian",
                                 [](PageRecipe& p) {
                                   p.photometric = PHOTOMETRIC_MINISBLACK;
                                   p.bits = 16;
                                   p.samples = 1;
                                   p.pixel = [](uint32_t x, uint32_t y, double* s) {
                                     // Adding x % 3 makes the low byte vary as well, so a swapped
                                     // byte order changes the pixels; GrayAt 100 at x = 4 gives
                                     // 25701.
                                     s[0] = converter::testing::GrayAt(x, y) * 257.0 + (x % 3);
                                   };
                                 },
                                 "wb"},
                      LayoutCase{"BigTiffTiles",
                                 [](PageRecipe& p) {
                                   p.compression = COMPRESSION_LZW;
                                   p.tile_side = 16;
                                 },
                                 "w8"},
                      LayoutCase{"BigTiffBigEndianStrips", [](PageRecipe&) {}, "w8b"},
                      LayoutCase{"BilevelFaxReversedBits",
                                 [](PageRecipe& p) {
                                   Bilevel(p);
                                   p.compression = COMPRESSION_CCITTFAX4;
                                   // LSB2MSB fill order reverses the bits within each byte, and
                                   // the split must keep that order in its raw bytes.
                                   p.fill_order = FILLORDER_LSB2MSB;
                                 }},
                      LayoutCase{"PaletteFourBits",
                                 [](PageRecipe& p) {
                                   p.photometric = PHOTOMETRIC_PALETTE;
                                   p.bits = 4;
                                   p.samples = 1;
                                   // The colormap is stored as 16 red, then 16 green, then 16 blue
                                   // values, the three arrays libtiff expects for 4-bit indices.
                                   for (int channel = 0; channel < 3; ++channel)
                                     for (int i = 0; i < 16; ++i)
                                       p.colormap.push_back(
                                           static_cast<uint16_t>((i * (channel + 3) % 16) * 4369));
                                   p.pixel = [](uint32_t x, uint32_t y, double* s) {
                                     s[0] = converter::testing::BlockIndex(x, y) * 2;
                                   };
                                 }}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// Twelve pages need two digits, so the expected names run from quenfield01 to quenfield12.
TEST(SplitPages, NamesArePaddedSoThatTextOrderIsPageOrder) {
  TempFolder folder;
  std::vector<PageRecipe> pages;
  for (int page = 1; page <= 12; ++page) pages.push_back(NumberedPage(page, 8, 8));
  std::string error;
  ASSERT_TRUE(converter::testing::WriteTiff(folder / "in.tif", pages, &error)) << error;

  // The prefix lies in the same folder as the input, so the listing below has to drop in.tif.
  const ProgramResult run = RunSplitter(folder / "in.tif", (folder / "quenfield").string());

  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  std::vector<std::string> names = folder.Names();
  names.erase(std::remove(names.begin(), names.end(), "in.tif"), names.end());
  ASSERT_EQ(names.size(), 12u);
  for (int page = 1; page <= 12; ++page) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "quenfield%02d.tif", page);
    EXPECT_EQ(names[page - 1], expected);
    EXPECT_TRUE(ReadRgba(folder / names[page - 1]).pixels ==
                ReadRgba(folder / "in.tif", page - 1).pixels)
        << names[page - 1];
  }
}

// A 250-byte prefix, one digit and ".tif" make page names of 255 bytes, and the split must still
// succeed next to them.
TEST(SplitPages, LongestPageNamesLeaveRoomForTheTemporaryName) {
  TempFolder folder;
  std::vector<PageRecipe> pages;
  for (int page = 1; page <= 2; ++page) pages.push_back(NumberedPage(page, 8, 8));
  std::string error;
  ASSERT_TRUE(converter::testing::WriteTiff(folder / "in.tif", pages, &error)) << error;
  const std::string prefix(250, 'q');  // page names of 255 bytes, as long as names go

  const ProgramResult run = RunSplitter(folder / "in.tif", (folder / prefix).string());

  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  // Only the input and the two page files may remain, so nothing temporary is left behind.
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{"in.tif", prefix + "1.tif", prefix + "2.tif"}));
  EXPECT_TRUE(ReadRgba(folder / (prefix + "2.tif")).pixels ==
              ReadRgba(folder / "in.tif", 1).pixels);
}

// A sound single page costs no copy: the page file is a second name of the input. A page whose
// strip table the split mends is written anew, and the input stays as it was.
TEST(SplitPages, SoundSinglePageIsLinkedAMendedOneCopied) {
  // Runs the split once on a sound file and once on the same file with its RowsPerStrip entry
  // patched to 3.
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "RowsPerStrip 3 on strips of 8 rows" : "sound");
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(converter::testing::WriteTiff(folder / "in.tif", {NumberedPage(1, 40, 24)}, &error))
        << error;
    // The pixels are read before any damage, so the mended copy must match the sound picture.
    const RgbaPage picture = ReadRgba(folder / "in.tif");
    if (damaged) {
      std::vector<uint8_t> bytes = converter::testing::ReadBytes(folder / "in.tif");
      ASSERT_TRUE(PatchEntry(&bytes, DirectoryOffsets(bytes)[0], TIFFTAG_ROWSPERSTRIP, 3));
      converter::testing::WriteBytes(folder / "in.tif", bytes);
    }
    const std::vector<uint8_t> input = converter::testing::ReadBytes(folder / "in.tif");

    const ProgramResult run = RunSplitter(folder / "in.tif", (folder / "quenfield").string());

    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    ASSERT_EQ(folder.Names(), (std::vector<std::string>{"in.tif", "quenfield1.tif"}));
    // equivalent is true only when both names refer to one file: a link for the sound page, a
    // separate file for the mended one.
    EXPECT_EQ(std::filesystem::equivalent(folder / "in.tif", folder / "quenfield1.tif"), !damaged);
    EXPECT_TRUE(ReadRgba(folder / "quenfield1.tif").pixels == picture.pixels);
    // In both runs the input's bytes must be left exactly as they were.
    EXPECT_EQ(converter::testing::ReadBytes(folder / "in.tif"), input);
  }
}

// libtiff cannot write old-style JPEG; such a page is decoded and stored losslessly.
void ExpectOldStyleJpegSplits(const std::filesystem::path& input) {
  // Only decoded pixels and dimensions are compared, since the page is re-encoded and its raw
  // strips change.
  TempFolder folder;
  const ProgramResult run = RunSplitter(input, (folder / "quenfield").string());
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  ASSERT_EQ(folder.Names(), std::vector<std::string>{"quenfield1.tif"});
  // The reference is the input as libtiff decodes it, and it must not be empty.
  const RgbaPage expected = ReadRgba(input);
  const RgbaPage got = ReadRgba(folder / "quenfield1.tif");
  ASSERT_FALSE(expected.pixels.empty());
  EXPECT_EQ(got.width, expected.width);
  EXPECT_EQ(got.height, expected.height);
  EXPECT_TRUE(got.pixels == expected.pixels);
}

// Uses a data file that ships with the tests, so this case always runs.
TEST(SplitPages, OldStyleJpegIsDecodedWithoutLoss) {
  ExpectOldStyleJpegSplits(std::filesystem::path(SPLITTER_DATA_DIR) / "ojpeg-ycbcr-subsamp22.tiff");
}

TEST(SplitPages, OldStyleJpegFromTheLibtiffCorpus) {
  // The corpus folder may be unset or absent; only the first file's presence is checked before
  // both are used.
  const std::filesystem::path corpus = LIBTIFF_CORPUS_DIR;
  if (corpus.empty() ||
      !std::filesystem::exists(corpus / "ojpeg_chewey_subsamp21_multi_strip.tiff"))
    GTEST_SKIP() << "libtiff's test images are not there (HALCYRA_LIBTIFF_CORPUS)";
  for (const char* name :
       {"ojpeg_chewey_subsamp21_multi_strip.tiff", "ojpeg_single_strip_no_rowsperstrip.tiff"}) {
    SCOPED_TRACE(name);
    ExpectOldStyleJpegSplits(corpus / name);
  }
}

}  // namespace
}  // namespace halcyra::splitter::testing

namespace halcyra::splitter::testing {
namespace {

// No argument, one argument or three arguments must each give exit code 2 and exactly the usage
// line.
TEST(SplitCommandLine, WrongArgumentCountGivesTheUsageLine) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"in.tif"}, {"in.tif", "q", "extra"}}) {
    // argv[0] is the splitter binary itself, and the test arguments follow it.
    std::vector<std::string> argv = {SPLITTER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProgramResult run = converter::testing::RunProgram(argv);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.stderr_text, "usage: page_splitter INPUT PREFIX\n");
  }
}

}  // namespace
}  // namespace halcyra::splitter::testing
