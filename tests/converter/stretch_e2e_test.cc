// Pages whose two resolutions differ by more than 10 % are stretched so that
// both are equal: bilevel pages at a whole ratio (fax) repeat rows or
// columns, anything else is interpolated; the stretch is in the upright
// page's axis. Everything else (ratios beyond 8:1, pages JPEG could not hold
// stretched) is written at its stored size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "exiftool_probe.h"
#include "jpeg_probe.h"
#include "metadata_fixture.h"
#include "run_program.h"
#include "temp_folder.h"
#include "tiff_fixture.h"

namespace halcyra::converter::testing {
namespace {

enum class Kind { kFaxG4, kRgb };
enum class Expect { kUnchanged, kRepeat, kInterpolate };

// The stored page's value at (x, y) for each kind; both change with every
// pixel in both directions, so a wrong filter or a wrong axis shows.
bool FaxInk(uint32_t x, uint32_t y) { return (x / 3 + y) % 4 == 0 || (x + y / 2) % 7 == 0; }
uint8_t RgbLevel(uint32_t x, uint32_t y) {
  return static_cast<uint8_t>(30 + 60 * ((x + 2 * y) % 4));
}

struct Case {
  const char* name;
  Kind kind;
  uint32_t width;  // stored
  uint32_t height;
  float x_resolution;  // stored
  float y_resolution;
  uint16_t orientation;
  uint32_t out_width;  // the JPEG
  uint32_t out_height;
  int out_x_density;
  int out_y_density;
  Expect expect;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

PageRecipe RecipeFor(const Case& c) {
  PageRecipe recipe;
  recipe.width = c.width;
  recipe.height = c.height;
  recipe.x_resolution = c.x_resolution;
  recipe.y_resolution = c.y_resolution;
  recipe.orientation = c.orientation;
  if (c.kind == Kind::kFaxG4) {
    recipe.photometric = PHOTOMETRIC_MINISWHITE;
    recipe.samples = 1;
    recipe.bits = 1;
    recipe.compression = COMPRESSION_CCITTFAX4;
    recipe.rows_per_strip = c.height;
    recipe.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = FaxInk(x, y) ? 1 : 0; };
  } else {
    recipe.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = s[1] = s[2] = RgbLevel(x, y); };
  }
  return recipe;
}

// Gray level of stored pixel (x, y) as the JPEG should show it.
double StoredLevel(Kind kind, uint32_t x, uint32_t y) {
  if (kind == Kind::kFaxG4) return FaxInk(x, y) ? 0 : 255;
  return RgbLevel(x, y);
}

// The upright page, row after row (width x height, the stored axes swapped
// for orientations 5..8), from the TIFF definition of each orientation.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<double> levels;
  double At(uint32_t x, uint32_t y) const { return levels[size_t{y} * width + x]; }
};

Image Upright(const Case& c) {
  const bool transposed = c.orientation >= 5;
  Image image{transposed ? c.height : c.width, transposed ? c.width : c.height, {}};
  const uint32_t w = c.width - 1;
  const uint32_t h = c.height - 1;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      std::pair<uint32_t, uint32_t> stored{x, y};
      switch (c.orientation) {
        case 3:
          stored = {w - x, h - y};
          break;
        case 6:
          stored = {y, h - x};
          break;
        case 8:
          stored = {w - y, x};
          break;
        default:
          break;
      }
      image.levels.push_back(StoredLevel(c.kind, stored.first, stored.second));
    }
  }
  return image;
}

// Reference stretches, each output pixel looked up on its own: `out` pixels
// over `in`, pixel centres lined up, sampled by nearest whole multiple or
// interpolated linearly.
double Sample(const Image& image, double x, double y) {
  x = std::clamp(x, 0.0, image.width - 1.0);
  y = std::clamp(y, 0.0, image.height - 1.0);
  const auto x0 = static_cast<uint32_t>(x);
  const auto y0 = static_cast<uint32_t>(y);
  const uint32_t x1 = std::min(x0 + 1, image.width - 1);
  const uint32_t y1 = std::min(y0 + 1, image.height - 1);
  const double fx = x - x0;
  const double fy = y - y0;
  const double top = image.At(x0, y0) * (1 - fx) + image.At(x1, y0) * fx;
  const double bottom = image.At(x0, y1) * (1 - fx) + image.At(x1, y1) * fx;
  return top * (1 - fy) + bottom * fy;
}

std::vector<uint8_t> Reference(const Image& upright, const Case& c, int components) {
  std::vector<uint8_t> out;
  const double sx = static_cast<double>(upright.width) / c.out_width;
  const double sy = static_cast<double>(upright.height) / c.out_height;
  for (uint32_t y = 0; y < c.out_height; ++y) {
    for (uint32_t x = 0; x < c.out_width; ++x) {
      double level = 0;
      if (c.expect == Expect::kInterpolate) {
        level = Sample(upright, (x + 0.5) * sx - 0.5, (y + 0.5) * sy - 0.5);
      } else {  // repeated (or unchanged): output pixel (x, y) is a copy of one input pixel
        level = upright.At(static_cast<uint32_t>(x * sx), static_cast<uint32_t>(y * sy));
      }
      for (int k = 0; k < components; ++k) out.push_back(static_cast<uint8_t>(std::lround(level)));
    }
  }
  return out;
}

class StretchTest : public ::testing::TestWithParam<Case> {};

TEST_P(StretchTest, PageIsStretchedToEqualResolutions) {
  const Case& c = GetParam();
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(WriteTiff(folder / "p.tif", {RecipeFor(c)}, &error)) << error;
  const ProgramResult run =
      RunConverter({"-q", "100", "-out", "jpeg", (folder / "p.tif").string()});
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  const DecodedJpeg jpeg = DecodeJpegFile(folder / "p.jpg");
  ASSERT_TRUE(jpeg.ok) << jpeg.error;
  EXPECT_EQ(jpeg.density_unit, 1);
  EXPECT_EQ(jpeg.x_density, c.out_x_density);
  EXPECT_EQ(jpeg.y_density, c.out_y_density);
  ASSERT_EQ(jpeg.width, c.out_width);
  ASSERT_EQ(jpeg.height, c.out_height);
  ASSERT_EQ(jpeg.components, c.kind == Kind::kFaxG4 ? 1 : 3);
  const std::vector<uint8_t> reference = Reference(Upright(c), c, jpeg.components);
  // Quality 100 keeps the picture within a level or two; a row or column
  // copied where it should be blended (or the other way round, or along the
  // wrong axis) costs 15 dB and more.
  EXPECT_GT(Psnr(jpeg.pixels, reference), 38.0);
}

constexpr Case kCases[] = {
    // Normal fax resolution: rows twice over, and 204 dpi both ways.
    {"fax_204x98", Kind::kFaxG4, 1728, 60, 204, 98, 0, 1728, 120, 204, 204, Expect::kRepeat},
    // Fine fax resolution is within 10 %: as stored.
    {"fax_204x196", Kind::kFaxG4, 1728, 60, 204, 196, 0, 1728, 60, 204, 196, Expect::kUnchanged},
    {"fax_98x204_columns", Kind::kFaxG4, 64, 32, 98, 204, 0, 128, 32, 204, 204, Expect::kRepeat},
    {"rgb_300x150", Kind::kRgb, 48, 32, 300, 150, 0, 48, 64, 300, 300, Expect::kInterpolate},
    {"rgb_200x300_columns", Kind::kRgb, 48, 32, 200, 300, 0, 72, 32, 300, 300,
     Expect::kInterpolate},
    // A bilevel page at a ratio far from a whole number is interpolated too.
    {"fax_300x200", Kind::kFaxG4, 64, 32, 300, 200, 0, 64, 48, 300, 300, Expect::kInterpolate},
    // 10 % is the line: 200/182 stays, 200/181 is stretched (32 * 200/181 = 35.4 rows).
    {"rgb_200x182_within", Kind::kRgb, 48, 32, 200, 182, 0, 48, 32, 200, 182, Expect::kUnchanged},
    {"rgb_200x181_beyond", Kind::kRgb, 48, 32, 200, 181, 0, 48, 35, 200, 200, Expect::kInterpolate},
    // Upside down: the axes stay; the stored rows are the upright ones.
    {"rgb_300x150_orientation3", Kind::kRgb, 48, 32, 300, 150, 3, 48, 64, 300, 300,
     Expect::kInterpolate},
    // Transposed: the stored page's lower vertical resolution is the upright
    // page's horizontal one, so columns are stretched, and the other way round.
    {"rgb_100x200_orientation6", Kind::kRgb, 48, 32, 100, 200, 6, 32, 96, 200, 200,
     Expect::kInterpolate},
    {"fax_204x98_orientation8", Kind::kFaxG4, 64, 48, 204, 98, 8, 96, 64, 204, 204,
     Expect::kRepeat},
    // The ratio is the stored resolutions', not that of the densities they round to (2 x 1).
    {"rgb_1_5x1_exact_ratio", Kind::kRgb, 48, 32, 1.5f, 1, 0, 48, 48, 2, 2, Expect::kInterpolate},
    {"fax_3_5x2_5_exact_ratio", Kind::kFaxG4, 64, 30, 3.5f, 2.5f, 0, 64, 42, 4, 4,
     Expect::kInterpolate},
    // 8:1 is stretched; beyond it the resolutions are not a scanner's: written as stored, with
    // the densities stored.
    {"rgb_800x100_at_the_limit", Kind::kRgb, 48, 8, 800, 100, 0, 48, 64, 800, 800,
     Expect::kInterpolate},
    {"rgb_900x100_beyond_8_to_1", Kind::kRgb, 48, 32, 900, 100, 0, 48, 32, 900, 100,
     Expect::kUnchanged},
    {"fax_1000x1_beyond_8_to_1", Kind::kFaxG4, 64, 4800, 1000, 1, 0, 64, 4800, 1000, 1,
     Expect::kUnchanged},
    // Too tall for JPEG once stretched (80000 rows): written as stored, densities as stored.
    {"fax_204x98_too_tall_to_stretch", Kind::kFaxG4, 8, 40000, 204, 98, 0, 8, 40000, 204, 98,
     Expect::kUnchanged},
    {"fax_98x204_too_wide_to_stretch", Kind::kFaxG4, 40000, 8, 98, 204, 0, 40000, 8, 98, 204,
     Expect::kUnchanged},
};

INSTANTIATE_TEST_SUITE_P(Resolutions, StretchTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(StretchMetadataTest, ExifStatesTheEqualResolutionsToo) {
  if (!ExiftoolAvailable()) GTEST_SKIP() << "exiftool is not installed (libimage-exiftool-perl)";
  TempFolder folder;
  const Case fax{"fax", Kind::kFaxG4, 64, 32, 204, 98, 0, 0, 0, 0, 0, Expect::kRepeat};
  std::string error;
  ASSERT_TRUE(WriteTiff(folder / "m.tif", {RecipeFor(fax)}, &error)) << error;
  MetadataRecipe metadata;
  metadata.text = {{TIFFTAG_IMAGEDESCRIPTION, "fax from the office"}};
  ASSERT_TRUE(AddMetadata(folder / "m.tif", metadata, &error)) << error;
  const ProgramResult run = RunConverter({"-q", "90", "-out", "jpeg", (folder / "m.tif").string()});
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  const ExiftoolTags tags = ReadWithExiftool(folder / "m.jpg");
  ASSERT_TRUE(tags.ok) << tags.error;
  EXPECT_EQ(tags.Get("IFD0:ImageDescription"), "fax from the office");
  EXPECT_EQ(tags.Get("IFD0:XResolution"), "204");
  EXPECT_EQ(tags.Get("IFD0:YResolution"), "204");
  EXPECT_EQ(tags.Get("JFIF:YResolution"), "204");
  EXPECT_EQ(tags.Get("File:ImageHeight"), "64");
}

// The splitter keeps a page's resolution, so a fax page split out of a
// document is stretched like one converted alone.
TEST(StretchSplitTest, FaxPageSplitOutOfADocumentIsStretched) {
  TempFolder folder;
  const Case fine{"fine", Kind::kFaxG4, 1728, 40, 204, 196, 0, 0, 0, 0, 0, Expect::kUnchanged};
  const Case normal{"normal", Kind::kFaxG4, 1728, 40, 204, 98, 0, 0, 0, 0, 0, Expect::kRepeat};
  std::string error;
  ASSERT_TRUE(WriteTiff(folder / "doc.tif", {RecipeFor(fine), RecipeFor(normal)}, &error)) << error;
  const ProgramResult split =
      RunProgram({SPLITTER_PATH, (folder / "doc.tif").string(), (folder / "page").string()});
  ASSERT_EQ(split.exit_code, 0) << split.stderr_text;
  for (const char* page : {"page1", "page2"}) {
    const ProgramResult run = RunConverter(
        {"-q", "100", "-out", "jpeg", (folder / (std::string(page) + ".tif")).string()});
    ASSERT_EQ(run.exit_code, 0) << page << ": " << run.stderr_text;
  }
  const DecodedJpeg first = DecodeJpegFile(folder / "page1.jpg");
  const DecodedJpeg second = DecodeJpegFile(folder / "page2.jpg");
  ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
  EXPECT_EQ(first.height, 40u);
  EXPECT_EQ(first.y_density, 196);
  ASSERT_EQ(second.height, 80u);
  EXPECT_EQ(second.y_density, 204);
  Case expected = normal;
  expected.out_width = 1728;
  expected.out_height = 80;
  EXPECT_GT(Psnr(second.pixels, Reference(Upright(normal), expected, 1)), 38.0);
}

}  // namespace
}  // namespace halcyra::converter::testing
