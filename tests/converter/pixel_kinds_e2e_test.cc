// Sample encodings whose pixels need more than scaling (signed, 32-bit
// integers, CIE Lab, an untagged fourth sample) and strip layouts whose
// RowsPerStrip is wrong: made with libtiff, converted by the real program and
// compared with the values the page holds.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jpeg_probe.h"
#include "run_program.h"
#include "temp_folder.h"
#include "test_pattern.h"
#include "tiff_fixture.h"
#include "tiff_patch.h"

namespace halcyra::converter::testing {
namespace {

using Expected = std::function<Rgb(uint32_t, uint32_t)>;

struct Kind {
  std::string name;
  std::function<PageRecipe()> make;
  int components;
  Expected expected;
  int tolerance = 6;
  // Saturated colour edges under 2x2 chroma subsampling cost a few dB.
  double min_psnr = 30.0;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

// Converts `tiff` and checks the JPEG against `expected`: PSNR over the page
// and the centre of every block.
void ExpectConverts(const std::filesystem::path& tiff, uint32_t width, uint32_t height,
                    int components, const Expected& expected, int tolerance, double min_psnr) {
  const ProgramResult run = RunConverter({"-q", "95", "-out", "jpeg", tiff.string()});
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.stderr_text, "");
  const DecodedJpeg jpeg = DecodeJpegFile(tiff.parent_path() / (tiff.stem().string() + ".jpg"));
  ASSERT_TRUE(jpeg.ok) << jpeg.error;
  ASSERT_EQ(jpeg.width, width);
  ASSERT_EQ(jpeg.height, height);
  ASSERT_EQ(jpeg.components, components);
  std::vector<uint8_t> want;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const Rgb c = expected(x, y);
      want.insert(want.end(), c.begin(), c.begin() + components);
    }
  }
  EXPECT_GE(Psnr(jpeg.pixels, want), min_psnr);
  for (uint32_t y = kBlock / 2; y < height; y += kBlock) {
    for (uint32_t x = kBlock / 2; x < width; x += kBlock) {
      const Rgb c = expected(x, y);
      for (int i = 0; i < components; ++i) {
        EXPECT_NEAR(jpeg.At(x, y)[i], c[i], tolerance) << "pixel " << x << "," << y << " #" << i;
      }
    }
  }
}

PageRecipe Gray(uint16_t bits, uint16_t format, std::function<double(uint8_t)> store) {
  PageRecipe recipe;
  recipe.photometric = PHOTOMETRIC_MINISBLACK;
  recipe.samples = 1;
  recipe.bits = bits;
  recipe.sample_format = format;
  recipe.pixel = [store](uint32_t x, uint32_t y, double* s) { s[0] = store(GrayAt(x, y)); };
  return recipe;
}

// A smooth picture, as a photograph is, that crosses mid-gray every few pixels; channel `c`
// is shifted so that RGB is not gray.
uint8_t SmoothAt(uint32_t x, uint32_t y, int c = 0) {
  return static_cast<uint8_t>(
      std::lround(128 + 100 * std::sin(x * 0.21 + c) * std::cos(y * 0.17 - c)));
}

Rgb Gray3(int g) {
  return {static_cast<uint8_t>(g), static_cast<uint8_t>(g), static_cast<uint8_t>(g)};
}

Rgb SmoothExpected(uint32_t x, uint32_t y) { return Gray3(SmoothAt(x, y)); }

// A gray page of SampleFormat signed whose samples `store` makes from the smooth picture.
PageRecipe SmoothGray(uint16_t bits, std::function<double(int)> store) {
  PageRecipe recipe;
  recipe.photometric = PHOTOMETRIC_MINISBLACK;
  recipe.samples = 1;
  recipe.bits = bits;
  recipe.sample_format = SAMPLEFORMAT_INT;
  recipe.pixel = [store](uint32_t x, uint32_t y, double* s) { s[0] = store(SmoothAt(x, y)); };
  return recipe;
}

// Blocks of the test pattern, alternately on and off.
bool Checker(uint32_t x, uint32_t y) { return (x / kBlock + y / kBlock) % 2 == 1; }

// A signed 16-bit gray page of blocks at -swing and +swing: the two readings of such a page
// (signed, or the same bits unsigned) differ most, and only the signed one is right.
PageRecipe SignedChecker16(int swing) {
  PageRecipe recipe;
  recipe.photometric = PHOTOMETRIC_MINISBLACK;
  recipe.samples = 1;
  recipe.bits = 16;
  recipe.sample_format = SAMPLEFORMAT_INT;
  recipe.pixel = [swing](uint32_t x, uint32_t y, double* s) {
    s[0] = Checker(x, y) ? swing : -swing;
  };
  return recipe;
}

// A signed 16-bit value shifted by half the range, then scaled as unsigned 16 bits are.
Rgb SignedChecker16Expected(int swing, uint32_t x, uint32_t y) {
  const int value = Checker(x, y) ? swing : -swing;
  return Gray3(static_cast<int>(std::lround((value + 32768) / 257.0)));
}

Rgb GrayExpected(uint32_t x, uint32_t y) {
  const uint8_t g = GrayAt(x, y);
  return {g, g, g};
}

// Horizontal ramp 0..255 over 256 columns.
Rgb RampExpected(uint32_t x, uint32_t) {
  const uint8_t g = static_cast<uint8_t>(x);
  return {g, g, g};
}

template <typename F>
PageRecipe With(PageRecipe recipe, F change) {
  change(recipe);
  return recipe;
}

// The sRGB colour's CIE L*a*b* (D50), as lcms2 computes it.
std::array<double, 3> LabOf(const Rgb& rgb) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM to_lab =
      cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsCIELab out{};
  cmsDoTransform(to_lab, rgb.data(), &out, 1);
  cmsDeleteTransform(to_lab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return {out.L, out.a, out.b};
}

// Colours well inside sRGB and within ITULab's default a* and b* ranges:
// near the gamut's edge, 8-bit Lab's rounding moves a channel by far more
// than JPEG does.
inline constexpr std::array<Rgb, 8> kLabColors = {{{255, 255, 255},
                                                   {40, 40, 40},
                                                   {200, 60, 50},
                                                   {60, 150, 90},
                                                   {90, 100, 190},
                                                   {128, 128, 128},
                                                   {230, 200, 80},
                                                   {150, 90, 160}}};

Rgb LabColorAt(uint32_t x, uint32_t y) { return kLabColors[BlockIndex(x, y)]; }

// A page of the Lab test colours in the encoding `store` gives.
PageRecipe LabPage(uint16_t photometric, uint16_t bits,
                   std::function<void(const std::array<double, 3>&, double*)> store) {
  PageRecipe recipe;
  recipe.photometric = photometric;
  recipe.bits = bits;
  recipe.compression = COMPRESSION_LZW;
  std::array<std::array<double, 3>, kLabColors.size()> lab;
  for (size_t i = 0; i < kLabColors.size(); ++i) lab[i] = LabOf(kLabColors[i]);
  recipe.pixel = [lab, store](uint32_t x, uint32_t y, double* s) {
    store(lab[BlockIndex(x, y)], s);
  };
  return recipe;
}

double Clamp(double value, double low, double high) {
  return std::clamp(std::round(value), low, high);
}

std::vector<Kind> Kinds() {
  const Expected color = [](uint32_t x, uint32_t y) { return ColorAt(x, y); };
  const Expected lab_color = [](uint32_t x, uint32_t y) { return LabColorAt(x, y); };
  const auto ramp = [](PageRecipe& s) {
    s.width = 256;
    s.height = 16;
  };
  return {
      // Signed samples, one rule whatever the picture: 8 bits are shown as their raw bytes;
      // wider ones are read as signed values, shifted by half their range (the most negative
      // value black, 0 mid-gray).
      {"signed_gray8_raw_bytes", [] { return SmoothGray(8, [](int g) { return g; }); }, 1,
       SmoothExpected},
      {"signed_rgb8_separate_bytes_0_and_255",
       [] {
         PageRecipe recipe;
         recipe.sample_format = SAMPLEFORMAT_INT;
         recipe.planar = PLANARCONFIG_SEPARATE;
         recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
           for (int i = 0; i < 3; ++i) s[i] = Checker(x, y) ? 255 : 0;
         };
         return recipe;
       },
       3, [](uint32_t x, uint32_t y) { return Gray3(Checker(x, y) ? 255 : 0); }},
      {"signed_gray16", [] { return SmoothGray(16, [](int g) { return g * 257.0 - 32768; }); }, 1,
       SmoothExpected},
      {"signed_gray16_swing_20000", [] { return SignedChecker16(20000); }, 1,
       [](uint32_t x, uint32_t y) { return SignedChecker16Expected(20000, x, y); }},
      {"signed_gray16_swing_30000", [] { return SignedChecker16(30000); }, 1,
       [](uint32_t x, uint32_t y) { return SignedChecker16Expected(30000, x, y); }},
      {"signed_gray4",
       [] {
         // Two's complement in 4 bits, as the fixture packs the raw pattern.
         return SmoothGray(4, [](int g) { return static_cast<double>((g / 17 - 8) & 0xf); });
       },
       1, [](uint32_t x, uint32_t y) { return Gray3(SmoothAt(x, y) / 17 * 17); }},
      // 32-bit integers: scaled from the page's own range.
      {"int32_ramp_measured",
       [=] {
         return With(Gray(32, SAMPLEFORMAT_INT, nullptr), [=](PageRecipe& s) {
           ramp(s);
           s.pixel = [](uint32_t x, uint32_t, double* d) { d[0] = x * 257.0; };
         });
       },
       1, RampExpected},
      {"uint32_ramp_measured",
       [=] {
         return With(Gray(32, SAMPLEFORMAT_UINT, nullptr), [=](PageRecipe& s) {
           ramp(s);
           s.pixel = [](uint32_t x, uint32_t, double* d) { d[0] = 100000.0 + x * 1000.0; };
         });
       },
       1, RampExpected},
      {"int32_stated_range",
       [] {
         // Values 0..2550 within a stated -2550..2550: mid gray up to white.
         return With(Gray(32, SAMPLEFORMAT_INT, [](uint8_t g) { return g * 10.0; }),
                     [](PageRecipe& s) {
                       s.sample_range = true;
                       s.smin = -2550;
                       s.smax = 2550;
                     });
       },
       1,
       [](uint32_t x, uint32_t y) {
         const uint8_t g = static_cast<uint8_t>(std::lround(127.5 + GrayAt(x, y) / 2.0));
         return Rgb{g, g, g};
       }},
      {"int32_stated_range_unusable",
       [] {
         return With(Gray(32, SAMPLEFORMAT_INT, [](uint8_t g) { return g * 10.0 - 900; }),
                     [](PageRecipe& s) {
                       s.sample_range = true;
                       s.smin = 5;
                       s.smax = -5;
                     });
       },
       1, GrayExpected},
      // CIE L*a*b* in each encoding, back to the sRGB it was made from.
      {"cielab8",
       [] {
         return LabPage(PHOTOMETRIC_CIELAB, 8, [](const std::array<double, 3>& lab, double* s) {
           s[0] = Clamp(lab[0] * 2.55, 0, 255);
           s[1] = Clamp(lab[1], -128, 127);
           s[2] = Clamp(lab[2], -128, 127);
         });
       },
       3, lab_color, 6, 27.0},
      {"cielab8_separate",
       [] {
         return With(LabPage(PHOTOMETRIC_CIELAB, 8,
                             [](const std::array<double, 3>& lab, double* s) {
                               s[0] = Clamp(lab[0] * 2.55, 0, 255);
                               s[1] = Clamp(lab[1], -128, 127);
                               s[2] = Clamp(lab[2], -128, 127);
                             }),
                     [](PageRecipe& s) { s.planar = PLANARCONFIG_SEPARATE; });
       },
       3, lab_color, 6, 27.0},
      {"cielab16",
       [] {
         return LabPage(PHOTOMETRIC_CIELAB, 16, [](const std::array<double, 3>& lab, double* s) {
           s[0] = Clamp(lab[0] * 655.35, 0, 65535);
           s[1] = Clamp(lab[1] * 256, -32768, 32767);
           s[2] = Clamp(lab[2] * 256, -32768, 32767);
         });
       },
       3, lab_color, 6, 27.0},
      {"icclab8",
       [] {
         return LabPage(PHOTOMETRIC_ICCLAB, 8, [](const std::array<double, 3>& lab, double* s) {
           s[0] = Clamp(lab[0] * 2.55, 0, 255);
           s[1] = Clamp(lab[1] + 128, 0, 255);
           s[2] = Clamp(lab[2] + 128, 0, 255);
         });
       },
       3, lab_color, 6, 27.0},
      {"icclab16",
       [] {
         return LabPage(PHOTOMETRIC_ICCLAB, 16, [](const std::array<double, 3>& lab, double* s) {
           s[0] = Clamp(lab[0] * 652.8, 0, 65280);
           s[1] = Clamp((lab[1] + 128) * 256, 0, 65535);
           s[2] = Clamp((lab[2] + 128) * 256, 0, 65535);
         });
       },
       3, lab_color, 6, 27.0},
      {"itulab8",
       [] {
         return LabPage(PHOTOMETRIC_ITULAB, 8, [](const std::array<double, 3>& lab, double* s) {
           s[0] = Clamp(lab[0] * 2.55, 0, 255);
           s[1] = Clamp((lab[1] + 85) * 255 / 170, 0, 255);
           s[2] = Clamp((lab[2] + 75) * 255 / 200, 0, 255);
         });
       },
       3, lab_color, 6, 27.0},
      // A fourth RGB sample without ExtraSamples is alpha.
      {"rgb_untagged_fourth_sample",
       [] {
         PageRecipe recipe;
         recipe.samples = 4;
         recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
           for (int i = 0; i < 3; ++i) s[i] = ColorAt(x, y)[i];
           s[3] = AlphaAt(x, y);
         };
         return recipe;
       },
       3,
       [](uint32_t x, uint32_t y) {
         const Rgb c = ColorAt(x, y);
         const double a = AlphaAt(x, y);
         Rgb out;
         for (int i = 0; i < 3; ++i)
           out[i] = static_cast<uint8_t>(std::lround(c[i] * a / 255 + 255 - a));
         return out;
       },
       6, 27.0},
  };
}

class PixelKindTest : public ::testing::TestWithParam<Kind> {};

TEST_P(PixelKindTest, ConvertsToTheValuesThePageHolds) {
  const Kind& kind = GetParam();
  const PageRecipe recipe = kind.make();
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(WriteTiff(folder / "page.tif", {recipe}, &error)) << error;
  ExpectConverts(folder / "page.tif", recipe.width, recipe.height, kind.components, kind.expected,
                 kind.tolerance, kind.min_psnr);
}

INSTANTIATE_TEST_SUITE_P(Pages, PixelKindTest, ::testing::ValuesIn(Kinds()),
                         [](const auto& info) { return info.param.name; });

TEST(LabTest, WhiteAndBlackAreExact) {
  // L* 100 and 0 with a* = b* = 0 in 8-bit CIELab.
  PageRecipe recipe;
  recipe.photometric = PHOTOMETRIC_CIELAB;
  recipe.pixel = [](uint32_t x, uint32_t, double* s) {
    s[0] = x < 24 ? 255 : 0;
    s[1] = 0;
    s[2] = 0;
  };
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(WriteTiff(folder / "lab.tif", {recipe}, &error)) << error;
  ExpectConverts(
      folder / "lab.tif", recipe.width, recipe.height, 3,
      [](uint32_t x, uint32_t) {
        return x < 24 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
      },
      1, 30.0);
}

// A page of 374 rows in 29-row strips (13 per plane) whose RowsPerStrip is
// then overwritten with `rows_per_strip`.
struct StripCase {
  std::string name;
  uint16_t compression;
  uint16_t planar;
  uint32_t rows_per_strip;
};

void PrintTo(const StripCase& c, std::ostream* out) { *out << c.name; }

PageRecipe TallPage(const StripCase& c) {
  PageRecipe recipe;
  recipe.height = 374;
  recipe.rows_per_strip = 29;
  recipe.compression = c.compression;
  recipe.planar = c.planar;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
    for (int i = 0; i < 3; ++i) s[i] = ColorAt(x, y)[i];
  };
  return recipe;
}

class WrongRowsPerStripTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(WrongRowsPerStripTest, ReadsTheRealStrips) {
  const StripCase& c = GetParam();
  const PageRecipe recipe = TallPage(c);
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(WriteTiff(folder / "page.tif", {recipe}, &error)) << error;
  std::vector<uint8_t> bytes = ReadBytes(folder / "page.tif");
  ASSERT_TRUE(SetSingleLong(&bytes, TIFFTAG_ROWSPERSTRIP, c.rows_per_strip));
  WriteBytes(folder / "page.tif", bytes);
  ExpectConverts(
      folder / "page.tif", recipe.width, recipe.height, 3,
      [](uint32_t x, uint32_t y) { return ColorAt(x, y); }, 6, 24.0);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WrongRowsPerStripTest,
    ::testing::Values(
        StripCase{"lzw_separate_huge", COMPRESSION_LZW, PLANARCONFIG_SEPARATE, 0x80000001u},
        StripCase{"none_separate_huge", COMPRESSION_NONE, PLANARCONFIG_SEPARATE, 0x80000001u},
        StripCase{"deflate_contiguous_huge", COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_CONTIG,
                  0x80000001u},
        StripCase{"lzw_separate_too_few", COMPRESSION_LZW, PLANARCONFIG_SEPARATE, 7}),
    [](const auto& info) { return info.param.name; });

TEST(WrongRowsPerStripTest, RefusesWhenTheLayoutCannotBeMadeOut) {
  // Uncompressed strips whose byte count is no whole number of rows (wide
  // enough that libtiff stores the counts as LONG).
  PageRecipe recipe = TallPage({"", COMPRESSION_NONE, PLANARCONFIG_SEPARATE, 0x80000001u});
  recipe.width = 2304;
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(WriteTiff(folder / "page.tif", {recipe}, &error)) << error;
  std::vector<uint8_t> bytes = ReadBytes(folder / "page.tif");
  ASSERT_TRUE(SetSingleLong(&bytes, TIFFTAG_ROWSPERSTRIP, 0x80000001u));
  ASSERT_TRUE(PatchLongArray(&bytes, TIFFTAG_STRIPBYTECOUNTS, 0, 2304 * 29 - 5));
  WriteBytes(folder / "page.tif", bytes);
  const ProgramResult run =
      RunConverter({"-q", "95", "-out", "jpeg", (folder / "page.tif").string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.stderr_text.find("RowsPerStrip"), std::string::npos) << run.stderr_text;
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"page.tif"});
}

}  // namespace
}  // namespace halcyra::converter::testing
