// The Orientation tag is applied to the pixels, for all eight values and for
// each way the page can be decoded.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "jpeg_probe.h"
#include "run_program.h"
#include "temp_folder.h"
#include "test_pattern.h"
#include "tiff_fixture.h"

namespace halcyra::converter::testing {
namespace {

constexpr uint32_t kWidth = 48;
constexpr uint32_t kHeight = 32;

// Where display pixel (x, y) is stored, written out case by case from the
// TIFF definition of each orientation.
std::pair<uint32_t, uint32_t> StoredPixel(uint16_t orientation, uint32_t x, uint32_t y) {
  // w and h are the last column and row, so each mirror is written as w - x or h - y.
  const uint32_t w = kWidth - 1;
  const uint32_t h = kHeight - 1;
  // Orientations 5 to 8 exchange x and y: for example with 6, display (0, 0) is stored at (0, 31),
  // the first column of the last stored row.
  switch (orientation) {
    case 2:
      return {w - x, y};
    case 3:
      return {w - x, h - y};
    case 4:
      return {x, h - y};
    case 5:
      return {y, x};
    case 6:
      return {y, h - x};
    case 7:
      return {w - y, h - x};
    case 8:
      return {w - y, x};
    default:
      return {x, y};
  }
}

// The same orientation has to hold for strips, tiles, YCbCr and 1-bit fax pages, each read by a
// different path in the converter.
enum class Layout { kRgbStrips, kGrayTiles, kYCbCrFallback, kBilevelOneStrip };

struct Case {
  uint16_t orientation;
  Layout layout;
};

PageRecipe RecipeFor(const Case& c) {
  PageRecipe recipe;
  recipe.width = kWidth;
  recipe.height = kHeight;
  recipe.orientation = c.orientation;
  switch (c.layout) {
    case Layout::kRgbStrips:
      recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
        const Rgb color = ColorAt(x, y);
        for (int i = 0; i < 3; ++i) s[i] = color[i];
      };
      break;
    case Layout::kGrayTiles:
      recipe.photometric = PHOTOMETRIC_MINISBLACK;
      recipe.samples = 1;
      // 16-pixel tiles split the 48 x 32 page into 3 x 2 tiles.
      recipe.tile_side = 16;
      recipe.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = ColorAt(x, y)[0]; };
      break;
    case Layout::kYCbCrFallback:
      recipe.photometric = PHOTOMETRIC_YCBCR;
      // The page is gray stored as YCbCr with no subsampling: Y carries the pattern's green value
      // and both chroma samples sit at 128, so the JPEG's first component should equal that green.
      recipe.ycbcr_subsampling = 1;
      recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
        s[0] = ColorAt(x, y)[1];  // gray: Y only, neutral chroma
        s[1] = s[2] = 128;
      };
      break;
    case Layout::kBilevelOneStrip:
      recipe.photometric = PHOTOMETRIC_MINISBLACK;
      recipe.samples = 1;
      recipe.bits = 1;
      // All 32 rows go in one strip, compressed as CCITT Group 4.
      recipe.rows_per_strip = kHeight;
      recipe.compression = COMPRESSION_CCITTFAX4;
      recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
        // The red value is thresholded at 127 into one bit; ExpectedFirstComponent maps the bit
        // back to 255 or 0.
        s[0] = ColorAt(x, y)[0] > 127 ? 1 : 0;
      };
      break;
  }
  return recipe;
}

// Gives the value that the JPEG's first component should hold at stored pixel (x, y), matched case
// by case with what RecipeFor stores.
uint8_t ExpectedFirstComponent(Layout layout, uint32_t x, uint32_t y) {
  switch (layout) {
    case Layout::kYCbCrFallback:
      return ColorAt(x, y)[1];
    case Layout::kBilevelOneStrip:
      return ColorAt(x, y)[0] > 127 ? 255 : 0;
    default:
      return ColorAt(x, y)[0];
  }
}

class OrientationTest : public ::testing::TestWithParam<Case> {};

TEST_P(OrientationTest, PixelsAreTurnedAsTheTagSays) {
  const Case& c = GetParam();
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(WriteTiff(folder / "o.tif", {RecipeFor(c)}, &error)) << error;
  const ProgramResult run = RunConverter({"-q", "95", "-out", "jpeg", (folder / "o.tif").string()});
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  const DecodedJpeg jpeg = DecodeJpegFile(folder / "o.jpg");
  ASSERT_TRUE(jpeg.ok) << jpeg.error;
  // The orientations from 5 up exchange the axes, which swaps the JPEG's width and height.
  const bool transposed = c.orientation >= 5;
  ASSERT_EQ(jpeg.width, transposed ? kHeight : kWidth);
  ASSERT_EQ(jpeg.height, transposed ? kWidth : kHeight);
  // Probe each block's centre and a pixel next to two of its edges.
  for (uint32_t y = 0; y < jpeg.height; ++y) {
    for (uint32_t x = 0; x < jpeg.width; ++x) {
      const bool probe = (x % kBlock == kBlock / 2 || x % kBlock == 2) &&
                         (y % kBlock == kBlock / 2 || y % kBlock == 2);
      if (!probe) continue;
      const auto [sx, sy] = StoredPixel(c.orientation, x, y);
      // A tolerance of 10 allows for JPEG loss at quality 95; a wrong turn lands on another block
      // of the pattern and misses by more.
      EXPECT_NEAR(jpeg.At(x, y)[0], ExpectedFirstComponent(c.layout, sx, sy), 10)
          << "display " << x << "," << y << " stored " << sx << "," << sy;
    }
  }
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // 8 orientations times 4 layouts make 32 cases, with 1 as the untouched baseline.
  for (uint16_t o = 1; o <= 8; ++o) {
    for (Layout l : {Layout::kRgbStrips, Layout::kGrayTiles, Layout::kYCbCrFallback,
                     Layout::kBilevelOneStrip}) {
      cases.push_back({o, l});
    }
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  // Indexed by the Layout enumerators' values, so this list must keep the enum's order;
  // orientation 6 with gray tiles gives "orientation6_gray_tiles".
  static const char* const kNames[] = {"rgb_strips", "gray_tiles", "ycbcr_fallback",
                                       "bilevel_one_strip"};
  return "orientation" + std::to_string(info.param.orientation) + "_" +
         kNames[static_cast<int>(info.param.layout)];
}

INSTANTIATE_TEST_SUITE_P(AllEight, OrientationTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace halcyra::converter::testing
