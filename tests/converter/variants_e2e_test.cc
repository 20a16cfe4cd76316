// Every kind of page the converter reads, made with libtiff, converted by the
// real program, and decoded back with libjpeg.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "jpeg_probe.h"
#include "press_profile_reference.h"
#include "run_program.h"
#include "temp_folder.h"
#include "test_pattern.h"
#include "tiff_fixture.h"

namespace halcyra::converter::testing {
namespace {

// One end-to-end case: how to build the page, what the JPEG must hold, and how close it must come.
struct Variant {
  std::string name;
  std::function<PageRecipe()> make;
  int components;  // expected in the JPEG
  // Expected output at display pixel (x, y); gray pages use element 0.
  std::function<Rgb(uint32_t, uint32_t)> expected;
  // Largest allowed difference per component at each block centre.
  int tolerance = 6;
  // Saturated colour edges under 2x2 chroma subsampling cost a few dB.
  double min_psnr = 27.0;
};

// Lets gtest print a variant by its name instead of dumping its bytes.
void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

Rgb Gray(uint8_t g) { return {g, g, g}; }

PageRecipe Rgb8(uint16_t compression = COMPRESSION_NONE) {
  PageRecipe recipe;
  recipe.compression = compression;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
    const Rgb c = ColorAt(x, y);
    for (int i = 0; i < 3; ++i) s[i] = c[i];
  };
  return recipe;
}

PageRecipe GrayPage(uint16_t bits, std::function<double(uint8_t)> store) {
  PageRecipe recipe;
  recipe.photometric = PHOTOMETRIC_MINISBLACK;
  recipe.samples = 1;
  recipe.bits = bits;
  // store maps the display gray to the stored sample, so one pattern serves every depth: g / 85
  // gives 0 to 3 for 2 bits, and g * 257 gives 0 to 65535 for 16 bits.
  recipe.pixel = [store](uint32_t x, uint32_t y, double* s) { s[0] = store(GrayAt(x, y)); };
  return recipe;
}

PageRecipe Bilevel(uint16_t photometric, uint16_t compression, uint16_t fill_order) {
  PageRecipe recipe;
  recipe.photometric = photometric;
  recipe.samples = 1;
  recipe.bits = 1;
  recipe.compression = compression;
  recipe.fill_order = fill_order;
  // MinIsWhite stores ink as 1 and MinIsBlack stores it as 0, so both pages show the same black
  // blocks.
  const bool ink_is_one = photometric == PHOTOMETRIC_MINISWHITE;
  recipe.pixel = [ink_is_one](uint32_t x, uint32_t y, double* s) {
    s[0] = InkAt(x, y) == ink_is_one ? 1 : 0;
  };
  return recipe;
}

Rgb PaletteColor(uint32_t x, uint32_t y, uint16_t bits) {
  // Only the first 2^bits colours are used: with 1 bit, block indexes fold to white and black.
  return kColors[BlockIndex(x, y) % (1 << bits)];
}

PageRecipe Palette(uint16_t bits) {
  PageRecipe recipe;
  recipe.photometric = PHOTOMETRIC_PALETTE;
  recipe.samples = 1;
  recipe.bits = bits;
  const size_t entries = size_t{1} << bits;
  recipe.colormap.assign(entries * 3, 0);
  for (size_t i = 0; i < entries; ++i) {
    // Components are scaled by 257 to fill the 16-bit colormap, so 170 becomes 43690. Past eight
    // entries the colours repeat.
    for (int c = 0; c < 3; ++c) recipe.colormap[c * entries + i] = kColors[i % 8][c] * 257;
  }
  recipe.pixel = [bits](uint32_t x, uint32_t y, double* s) {
    s[0] = BlockIndex(x, y) % (1 << bits);
  };
  return recipe;
}

PageRecipe Rgba(uint16_t extra) {
  PageRecipe recipe = Rgb8(COMPRESSION_LZW);
  recipe.samples = 4;
  recipe.extra_sample = extra;
  recipe.pixel = [extra](uint32_t x, uint32_t y, double* s) {
    const Rgb c = ColorAt(x, y);
    const double a = AlphaAt(x, y);
    for (int i = 0; i < 3; ++i)
      s[i] = extra == EXTRASAMPLE_ASSOCALPHA ? std::round(c[i] * a / 255) : c[i];
    s[3] = a;
  };
  return recipe;
}

// Colour over white, as a reader that flattens is expected to show it.
Rgb OverWhite(uint32_t x, uint32_t y) {
  const Rgb c = ColorAt(x, y);
  const double a = AlphaAt(x, y);
  Rgb out;
  // Computes c*a/255 + 255 - a: red (255, 0, 0) at alpha 64 gives (255, 191, 191).
  for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(std::lround(c[i] * a / 255 + 255 - a));
  return out;
}

PageRecipe Cmyk() {
  PageRecipe recipe;
  recipe.photometric = PHOTOMETRIC_SEPARATED;
  recipe.samples = 4;
  recipe.ink_set = INKSET_CMYK;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
    const Rgb c = ColorAt(x, y);
    // Black goes on the K plate alone. Other colours use C, M and Y as 255 minus R, G and B with
    // no K, so red becomes 0, 255, 255, 0.
    const bool black = c == Rgb{0, 0, 0};
    for (int i = 0; i < 3; ++i) s[i] = black ? 0 : 255 - c[i];
    s[3] = black ? 255 : 0;
  };
  return recipe;
}

// The CMYK sample of the Cmyk() page at (x, y).
std::array<uint8_t, 4> CmykAt(uint32_t x, uint32_t y) {
  double s[4];
  // Calls the page's own pixel function, so the expectation matches what was written.
  Cmyk().pixel(x, y, s);
  return {static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[1]), static_cast<uint8_t>(s[2]),
          static_cast<uint8_t>(s[3])};
}

// An untagged CMYK page as the press profile shows it: each block's colour through lcms2.
Rgb PressExpected(uint32_t x, uint32_t y) {
  // Computed once. Colour i sits in the block with x / kBlock = i % 3 and y / kBlock = i / 3,
  // because BlockIndex adds three per block row: colour 7 is at (16, 32).
  static const std::array<Rgb, kColors.size()> blocks = [] {
    std::array<Rgb, kColors.size()> out{};
    for (uint32_t i = 0; i < kColors.size(); ++i) {
      const uint32_t bx = (i % 3) * kBlock;  // a block of index i: x / kBlock + 3 * (y / kBlock)
      const uint32_t by = (i / 3) * kBlock;
      out[i] = ThroughPressProfile(CmykAt(bx, by)).rgb;
    }
    return out;
  }();
  return blocks[BlockIndex(x, y)];
}

PageRecipe YCbCr() {
  PageRecipe recipe = Rgb8();
  recipe.photometric = PHOTOMETRIC_YCBCR;
  // A factor of 1 writes the tag without reducing chroma, so WriteData keeps its plain path.
  recipe.ycbcr_subsampling = 1;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
    const Rgb c = ColorAt(x, y);
    // BT.601 luma, with Cb and Cr offset to 128 and clamped: white gives luma 255 and both chroma
    // values 128.
    const double luma = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
    s[0] = luma;
    s[1] = std::clamp((c[2] - luma) / 1.772 + 128, 0.0, 255.0);
    s[2] = std::clamp((c[0] - luma) / 1.402 + 128, 0.0, 255.0);
  };
  return recipe;
}

template <typename F>
PageRecipe With(PageRecipe recipe, F change) {
  change(recipe);
  return recipe;
}

Rgb ColorExpected(uint32_t x, uint32_t y) { return ColorAt(x, y); }
Rgb GrayExpected(uint32_t x, uint32_t y) { return Gray(GrayAt(x, y)); }
Rgb BilevelExpected(uint32_t x, uint32_t y) { return Gray(InkAt(x, y) ? 0 : 255); }

std::vector<Variant> Variants() {
  const auto lzw2 = [](PageRecipe& s) {
    s.compression = COMPRESSION_LZW;
    // Predictor 2 is horizontal differencing.
    s.predictor = 2;
  };
  std::vector<Variant> v = {
      {"rgb8_none", [] { return Rgb8(); }, 3, ColorExpected},
      {"rgb8_lzw_predictor", [=] { return With(Rgb8(), lzw2); }, 3, ColorExpected},
      {"rgb8_deflate_separate",
       [] {
         return With(Rgb8(COMPRESSION_ADOBE_DEFLATE), [](PageRecipe& s) {
           s.planar = PLANARCONFIG_SEPARATE;
           s.predictor = 2;
         });
       },
       3, ColorExpected},
      {"rgb8_packbits_one_strip",
       [] {
         return With(Rgb8(COMPRESSION_PACKBITS), [](PageRecipe& s) { s.rows_per_strip = 32; });
       },
       3, ColorExpected},
      {"rgb8_tiled_partial",
       [] {
         return With(Rgb8(COMPRESSION_LZW), [](PageRecipe& s) {
           s.tile_side = 16;
           s.width = 40;
           s.height = 40;
         });
       },
       3, ColorExpected},
      {"rgb8_tiled_separate",
       [] {
         return With(Rgb8(), [](PageRecipe& s) {
           s.tile_side = 16;
           s.planar = PLANARCONFIG_SEPARATE;
         });
       },
       3, ColorExpected},
      {"rgb8_zstd", [] { return Rgb8(COMPRESSION_ZSTD); }, 3, ColorExpected},
      {"rgb8_lzma", [] { return Rgb8(COMPRESSION_LZMA); }, 3, ColorExpected},
      {"rgb8_webp",
       [] { return With(Rgb8(COMPRESSION_WEBP), [](PageRecipe& s) { s.webp_lossless = true; }); },
       3, ColorExpected},
      {"rgb16",
       [=] {
         return With(Rgb8(), [=](PageRecipe& s) {
           lzw2(s);
           s.bits = 16;
           // Wraps the 8-bit pixel function and scales it by 257, so 255 becomes 65535 while the
           // expectations stay 8-bit.
           auto inner = s.pixel;
           s.pixel = [inner](uint32_t x, uint32_t y, double* d) {
             inner(x, y, d);
             for (int i = 0; i < 3; ++i) d[i] *= 257;
           };
         });
       },
       3, ColorExpected},
      {"gray8", [] { return GrayPage(8, [](uint8_t g) { return g; }); }, 1, GrayExpected},
      {"gray8_miniswhite",
       [] {
         // MinIsWhite stores 255 - g, so the displayed gray is unchanged.
         return With(GrayPage(8, [](uint8_t g) { return 255 - g; }),
                     [](PageRecipe& s) { s.photometric = PHOTOMETRIC_MINISWHITE; });
       },
       1, GrayExpected},
      {"gray16", [] { return GrayPage(16, [](uint8_t g) { return g * 257.0; }); }, 1, GrayExpected},
      {"gray4", [] { return GrayPage(4, [](uint8_t g) { return g / 17.0; }); }, 1, GrayExpected},
      {"gray2", [] { return GrayPage(2, [](uint8_t g) { return g / 85.0; }); }, 1, GrayExpected},
      {"gray32_uint", [] { return GrayPage(32, [](uint8_t g) { return g * 16843009.0; }); }, 1,
       GrayExpected},
      {"gray_float32_unit_range",
       [] {
         // Floats in 0 to 1: a gray of 255 is stored as 1.0.
         return With(GrayPage(32, [](uint8_t g) { return g / 255.0; }),
                     [](PageRecipe& s) { s.sample_format = SAMPLEFORMAT_IEEEFP; });
       },
       1, GrayExpected},
      {"gray_float64_own_range",
       [] {
         // Stored values run from -100 (gray 0) to 920 (gray 255), yet the expected gray is
         // unchanged, so the converter has to stretch that range back to 0 to 255.
         return With(GrayPage(64, [](uint8_t g) { return g * 4.0 - 100.0; }), [](PageRecipe& s) {
           s.sample_format = SAMPLEFORMAT_IEEEFP;
           s.compression = COMPRESSION_LZW;
           // Predictor 3 is the floating-point predictor.
           s.predictor = 3;
         });
       },
       1, GrayExpected},
      {"bilevel_miniswhite_none",
       [] { return Bilevel(PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, FILLORDER_MSB2LSB); }, 1,
       BilevelExpected},
      {"bilevel_minisblack_packbits",
       [] { return Bilevel(PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS, FILLORDER_MSB2LSB); }, 1,
       BilevelExpected},
      {"bilevel_g3",
       [] { return Bilevel(PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, FILLORDER_MSB2LSB); }, 1,
       BilevelExpected},
      {"bilevel_g4",
       [] { return Bilevel(PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, FILLORDER_MSB2LSB); }, 1,
       BilevelExpected},
      {"bilevel_g4_lsb_fill",
       [] { return Bilevel(PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, FILLORDER_LSB2MSB); }, 1,
       BilevelExpected},
      {"bilevel_odd_width",
       [] {
         // A width of 45 makes each 1-bit row 6 bytes, ending in 3 padding bits.
         return With(Bilevel(PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, FILLORDER_MSB2LSB),
                     [](PageRecipe& s) { s.width = 45; });
       },
       1, BilevelExpected},
      {"palette1", [] { return Palette(1); }, 3,
       [](uint32_t x, uint32_t y) { return PaletteColor(x, y, 1); }},
      {"palette2", [] { return Palette(2); }, 3,
       [](uint32_t x, uint32_t y) { return PaletteColor(x, y, 2); }},
      {"palette4", [] { return Palette(4); }, 3,
       [](uint32_t x, uint32_t y) { return PaletteColor(x, y, 4); }},
      {"palette8", [] { return Palette(8); }, 3,
       [](uint32_t x, uint32_t y) { return PaletteColor(x, y, 8); }},
      {"rgba_unassociated", [] { return Rgba(EXTRASAMPLE_UNASSALPHA); }, 3, OverWhite},
      {"rgba_associated", [] { return Rgba(EXTRASAMPLE_ASSOCALPHA); }, 3, OverWhite},
      {"gray_alpha_separate",
       [] {
         // Gray and alpha sit in separate planes; the expected result is the gray composited over
         // white.
         return With(GrayPage(8, [](uint8_t g) { return g; }), [](PageRecipe& s) {
           s.samples = 2;
           s.planar = PLANARCONFIG_SEPARATE;
           s.extra_sample = EXTRASAMPLE_UNASSALPHA;
           s.pixel = [](uint32_t x, uint32_t y, double* d) {
             d[0] = GrayAt(x, y);
             d[1] = AlphaAt(x, y);
           };
         });
       },
       1,
       [](uint32_t x, uint32_t y) {
         const double a = AlphaAt(x, y);
         return Gray(static_cast<uint8_t>(std::lround(GrayAt(x, y) * a / 255 + 255 - a)));
       }},
      // Without a profile of its own, CMYK is shown as printed on a standard press.
      {"cmyk_untagged_press_profile", [] { return Cmyk(); }, 3, PressExpected},
      {"ycbcr_uncompressed", [] { return YCbCr(); }, 3, ColorExpected, 8, 27.0},
      {"ycbcr_subsampled_2x2",
       [] { return With(YCbCr(), [](PageRecipe& s) { s.ycbcr_subsampling = 2; }); }, 3,
       ColorExpected, 8, 27.0},
      // One LZW strip of 37 MB decoded (4096 x 3008 RGB): read a scanline at a time.
      {"rgb8_huge_single_strip",
       [] {
         return With(Rgb8(COMPRESSION_LZW), [](PageRecipe& s) {
           s.width = 4096;
           s.height = 3008;
           // One strip covers all 3008 rows.
           s.rows_per_strip = 3008;
         });
       },
       // Block edges everywhere on a big page: lower PSNR at the same quality.
       3, ColorExpected, 6, 24.0},
      // The same, turned 180 degrees: scanlines cannot be read last to first.
      {"rgb8_huge_single_strip_rotated",
       [] {
         return With(Rgb8(COMPRESSION_LZW), [](PageRecipe& s) {
           s.width = 4096;
           s.height = 3008;
           s.rows_per_strip = 3008;
           // Orientation 3 is a 180-degree turn, so display pixel (x, y) comes from stored pixel
           // (4095 - x, 3007 - y).
           s.orientation = 3;
         });
       },
       3, [](uint32_t x, uint32_t y) { return ColorAt(4095 - x, 3007 - y); }, 6, 24.0},
      {"jpeg_in_tiff_strips",
       [] {
         return With(Rgb8(COMPRESSION_JPEG), [](PageRecipe& s) {
           s.photometric = PHOTOMETRIC_YCBCR;
           // libtiff receives RGB samples and writes the YCbCr JPEG data itself.
           s.jpeg_rgb_input = true;
           s.rows_per_strip = 16;
         });
       },
       3, ColorExpected, 12, 24.0},
      {"jpeg_in_tiff_tiles",
       [] {
         return With(Rgb8(COMPRESSION_JPEG), [](PageRecipe& s) {
           s.photometric = PHOTOMETRIC_YCBCR;
           s.jpeg_rgb_input = true;
           s.tile_side = 16;
         });
       },
       3, ColorExpected, 12, 24.0},
  };
  return v;
}

class VariantTest : public ::testing::TestWithParam<Variant> {};

TEST_P(VariantTest, ConvertsToMatchingJpeg) {
  const Variant& variant = GetParam();
  const PageRecipe recipe = variant.make();
  // Codecs are optional in libtiff builds, so a missing one skips the test instead of failing it.
  if (!TIFFIsCODECConfigured(recipe.compression)) GTEST_SKIP() << "libtiff lacks this codec";
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(WriteTiff(folder / "page.tif", {recipe}, &error)) << error;

  const ProgramResult run =
      RunConverter({"-q", "95", "-out", "jpeg", (folder / "page.tif").string()});
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  // A clean conversion must print nothing on stderr, not even warnings.
  EXPECT_EQ(run.stderr_text, "");
  // The converter writes its output beside the input, as page.jpg.
  const DecodedJpeg jpeg = DecodeJpegFile(folder / "page.jpg");
  ASSERT_TRUE(jpeg.ok) << jpeg.error;
  EXPECT_FALSE(jpeg.progressive);
  ASSERT_EQ(jpeg.width, recipe.width);
  ASSERT_EQ(jpeg.height, recipe.height);
  ASSERT_EQ(jpeg.components, variant.components);

  std::vector<uint8_t> expected;
  for (uint32_t y = 0; y < recipe.height; ++y) {
    for (uint32_t x = 0; x < recipe.width; ++x) {
      const Rgb want = variant.expected(x, y);
      // Only the first `components` values are kept, so gray expectations use element 0.
      expected.insert(expected.end(), want.begin(), want.begin() + variant.components);
    }
  }
  // PSNR over the whole page catches broad errors; the checks at block centres below catch errors
  // in single colours.
  EXPECT_GE(Psnr(jpeg.pixels, expected), variant.min_psnr);
  // Samples each 16 x 16 block at its centre, away from the edges where JPEG rings: a 48 x 32 page
  // gives 3 x 2 = 6 points.
  for (uint32_t y = kBlock / 2; y < recipe.height; y += kBlock) {
    for (uint32_t x = kBlock / 2; x < recipe.width; x += kBlock) {
      const Rgb want = variant.expected(x, y);
      for (int c = 0; c < variant.components; ++c) {
        EXPECT_NEAR(jpeg.At(x, y)[c], want[c], variant.tolerance)
            << "pixel " << x << "," << y << " component " << c;
      }
    }
  }
}

// Test names come from Variant::name, so names may use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pages, VariantTest, ::testing::ValuesIn(Variants()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace halcyra::converter::testing
