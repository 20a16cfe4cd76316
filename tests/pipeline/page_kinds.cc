/*
 * Builds the catalogue of TIFF page layouts that the pipeline tests write and convert. Each
 * PageKind pairs a name with a PageRecipe whose fields describe the file layout and whose pixel
 * callback gives the sample values at each (x, y). The helpers start from the Rgb8, Gray8 or
 * Bilevel recipe and change only what differs, either directly or through With, and the generated
 * pixels use the shared test pattern functions. KindNamed looks a recipe up by name.
 */
#include "page_kinds.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "press_profile_reference.h"
#include "test_pattern.h"

namespace halcyra::pipeline::testing {
namespace {

using converter::testing::AlphaAt;
using converter::testing::BlockIndex;
using converter::testing::ColorAt;
using converter::testing::GrayAt;
using converter::testing::InkAt;
using converter::testing::kColors;
using converter::testing::Rgb;

// Takes the recipe by value and changes the copy, so a base recipe such as cmyk can be reused for
// several kinds without being altered.
template <typename F>
PageRecipe With(PageRecipe recipe, F change) {
  change(recipe);
  return recipe;
}

PageRecipe GrayBits(uint16_t bits, double scale) {
  PageRecipe recipe = Gray8(COMPRESSION_NONE);
  recipe.bits = bits;
  // The 8-bit gray pattern is scaled to the new depth: 255 * 257 = 65535 for 16 bits, and 255 / 17
  // = 15 for 4 bits.
  recipe.pixel = [scale](uint32_t x, uint32_t y, double* s) { s[0] = GrayAt(x, y) * scale; };
  return recipe;
}

PageRecipe Palette(uint16_t bits) {
  PageRecipe recipe;
  recipe.photometric = PHOTOMETRIC_PALETTE;
  recipe.samples = 1;
  recipe.bits = bits;
  // libtiff expects 2^bits entries per channel, stored as all reds, then all greens, then all
  // blues. Multiplying by 257 widens each 8-bit color to 16 bits (255 becomes 65535), and i % 8
  // repeats the eight pattern colors, so palette1 uses only the first two.
  const size_t entries = size_t{1} << bits;
  recipe.colormap.assign(entries * 3, 0);
  for (size_t i = 0; i < entries; ++i) {
    for (int c = 0; c < 3; ++c) recipe.colormap[c * entries + i] = kColors[i % 8][c] * 257;
  }
  recipe.pixel = [bits](uint32_t x, uint32_t y, double* s) {
    // Taking the index modulo 2^bits keeps every pixel inside the colormap.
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

PageRecipe YCbCr(uint16_t subsampling) {
  PageRecipe recipe = Rgb8(COMPRESSION_NONE);
  recipe.photometric = PHOTOMETRIC_YCBCR;
  recipe.ycbcr_subsampling = subsampling;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
    const Rgb c = ColorAt(x, y);
    // BT.601 luma with chroma offset by 128. For pure red, Y = 76.2 and Cr = 178.8 / 1.402 + 128 =
    // 255.5, which the clamp holds at 255, while Cb = 85.0.
    const double luma = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
    s[0] = luma;
    s[1] = std::clamp((c[2] - luma) / 1.772 + 128, 0.0, 255.0);
    s[2] = std::clamp((c[0] - luma) / 1.402 + 128, 0.0, 255.0);
  };
  return recipe;
}

}  // namespace

// Three 8-bit color samples taken straight from ColorAt. Other fields keep their PageRecipe
// defaults, which the RGB kinds rely on.
PageRecipe Rgb8(uint16_t compression, uint32_t width, uint32_t height) {
  PageRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.compression = compression;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
    const Rgb c = ColorAt(x, y);
    for (int i = 0; i < 3; ++i) s[i] = c[i];
  };
  return recipe;
}

PageRecipe Gray8(uint16_t compression, uint32_t width, uint32_t height) {
  PageRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.photometric = PHOTOMETRIC_MINISBLACK;
  recipe.samples = 1;
  recipe.compression = compression;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = GrayAt(x, y); };
  return recipe;
}

// With MinIsWhite a sample of 1 is black, so pixels where InkAt is set come out dark.
PageRecipe Bilevel(uint16_t compression, uint32_t width, uint32_t height) {
  PageRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.photometric = PHOTOMETRIC_MINISWHITE;
  recipe.samples = 1;
  recipe.bits = 1;
  recipe.compression = compression;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = InkAt(x, y) ? 1 : 0; };
  return recipe;
}

std::vector<PageKind> PageKinds() {
  // Predictor 2 is horizontal differencing, which libtiff allows only with LZW, Deflate or similar
  // compression, so the two are set together.
  const auto lzw2 = [](PageRecipe& s) {
    s.compression = COMPRESSION_LZW;
    s.predictor = 2;
  };
  const PageRecipe cmyk = With(Rgb8(COMPRESSION_NONE), [](PageRecipe& s) {
    s.photometric = PHOTOMETRIC_SEPARATED;
    s.samples = 4;
    s.ink_set = INKSET_CMYK;
    s.pixel = [](uint32_t x, uint32_t y, double* d) {
      const Rgb c = ColorAt(x, y);
      // Pure black becomes pure K. Every other color is 255 minus each RGB channel in C, M and Y
      // with no K, so white comes out as all zeros.
      const bool black = c == Rgb{0, 0, 0};
      for (int i = 0; i < 3; ++i) d[i] = black ? 0 : 255 - c[i];
      d[3] = black ? 255 : 0;
    };
  });
  // JPEG-compressed pages store YCbCr, and jpeg_rgb_input marks that the pixel callback supplies
  // RGB. Sixteen rows per strip makes the strip height a multiple of the JPEG block size.
  const auto jpeg = [](PageRecipe& s) {
    s.photometric = PHOTOMETRIC_YCBCR;
    s.jpeg_rgb_input = true;
    s.rows_per_strip = 16;
  };
  return {
      {"rgb8_none", Rgb8(COMPRESSION_NONE)},
      {"rgb8_lzw_predictor", With(Rgb8(COMPRESSION_NONE), lzw2)},
      {"rgb8_deflate_separate", With(Rgb8(COMPRESSION_ADOBE_DEFLATE),
                                     [](PageRecipe& s) {
                                       s.planar = PLANARCONFIG_SEPARATE;
                                       s.predictor = 2;
                                     })},
      {"rgb8_packbits_one_strip",
       With(Rgb8(COMPRESSION_PACKBITS), [](PageRecipe& s) { s.rows_per_strip = 32; })},
      {"rgb8_tiled_partial",
       With(Rgb8(COMPRESSION_LZW, 40, 40), [](PageRecipe& s) { s.tile_side = 16; })},
      {"rgb8_tiled_separate", With(Rgb8(COMPRESSION_NONE),
                                   [](PageRecipe& s) {
                                     s.tile_side = 16;
                                     s.planar = PLANARCONFIG_SEPARATE;
                                   })},
      {"rgb8_zstd", Rgb8(COMPRESSION_ZSTD)},
      {"rgb8_webp_lossless",
       With(Rgb8(COMPRESSION_WEBP), [](PageRecipe& s) { s.webp_lossless = true; })},
      {"rgb16", With(Rgb8(COMPRESSION_NONE),
                     [=](PageRecipe& s) {
                       lzw2(s);
                       s.bits = 16;
                       s.pixel = [](uint32_t x, uint32_t y, double* d) {
                         for (int i = 0; i < 3; ++i) d[i] = ColorAt(x, y)[i] * 257.0;
                       };
                     })},
      {"gray8", Gray8(COMPRESSION_NONE)},
      {"gray8_miniswhite", With(Gray8(COMPRESSION_LZW),
                                [](PageRecipe& s) {
                                  s.photometric = PHOTOMETRIC_MINISWHITE;
                                  s.pixel = [](uint32_t x, uint32_t y, double* d) {
                                    d[0] = 255 - GrayAt(x, y);
                                  };
                                })},
      {"gray16", GrayBits(16, 257.0)},
      {"gray4", GrayBits(4, 1 / 17.0)},
      {"gray2", GrayBits(2, 1 / 85.0)},
      {"gray32_uint", GrayBits(32, 16843009.0)},
      {"gray_float32",
       With(GrayBits(32, 1 / 255.0), [](PageRecipe& s) { s.sample_format = SAMPLEFORMAT_IEEEFP; })},
      {"signed_gray8", With(Gray8(COMPRESSION_NONE),
                            [](PageRecipe& s) {
                              s.sample_format = SAMPLEFORMAT_INT;
                              s.pixel = [](uint32_t x, uint32_t y, double* d) {
                                // Subtracting 128 moves the 0..255 pattern into the signed 8-bit
                                // range -128..127.
                                d[0] = GrayAt(x, y) - 128.0;
                              };
                            })},
      // Signed samples by one rule: wider than 8 bits they are signed values (blocks at -20000
      // and +20000, whose bits read unsigned would give the inverted picture), 8-bit ones their
      // raw bytes (0 and 255, not two close grays).
      {"signed_gray16", With(GrayBits(16, 1.0),
                             [](PageRecipe& s) {
                               s.sample_format = SAMPLEFORMAT_INT;
                               s.compression = COMPRESSION_LZW;
                               s.pixel = [](uint32_t x, uint32_t y, double* d) {
                                 d[0] = InkAt(x, y) ? -20000 : 20000;
                               };
                             })},
      {"signed_rgb16_separate", With(Rgb8(COMPRESSION_NONE),
                                     [](PageRecipe& s) {
                                       s.bits = 16;
                                       s.sample_format = SAMPLEFORMAT_INT;
                                       s.planar = PLANARCONFIG_SEPARATE;
                                       s.pixel = [](uint32_t x, uint32_t y, double* d) {
                                         for (int i = 0; i < 3; ++i)
                                           d[i] = (ColorAt(x, y)[i] - 128.0) * 256;
                                       };
                                     })},
      {"signed_rgb8_separate", With(Rgb8(COMPRESSION_NONE),
                                    [](PageRecipe& s) {
                                      s.sample_format = SAMPLEFORMAT_INT;
                                      s.planar = PLANARCONFIG_SEPARATE;
                                      s.pixel = [](uint32_t x, uint32_t y, double* d) {
                                        for (int i = 0; i < 3; ++i) d[i] = InkAt(x, y) ? 0 : 255;
                                      };
                                    })},
      {"bilevel_none", Bilevel(COMPRESSION_NONE)},
      {"bilevel_minisblack_packbits",
       With(Bilevel(COMPRESSION_PACKBITS),
            [](PageRecipe& s) { s.photometric = PHOTOMETRIC_MINISBLACK; })},
      {"bilevel_g3", Bilevel(COMPRESSION_CCITTFAX3)},
      {"bilevel_g4", Bilevel(COMPRESSION_CCITTFAX4)},
      {"bilevel_g4_lsb_fill", With(Bilevel(COMPRESSION_CCITTFAX4),
                                   [](PageRecipe& s) { s.fill_order = FILLORDER_LSB2MSB; })},
      {"bilevel_odd_width", Bilevel(COMPRESSION_NONE, 45, 32)},
      {"palette1", Palette(1)},
      {"palette2", Palette(2)},
      {"palette4", Palette(4)},
      {"palette8", Palette(8)},
      {"rgba_unassociated", Rgba(EXTRASAMPLE_UNASSALPHA)},
      {"rgba_associated", Rgba(EXTRASAMPLE_ASSOCALPHA)},
      {"rgba_untagged_fourth_sample", Rgba(0)},
      {"gray_alpha_separate", With(Gray8(COMPRESSION_NONE),
                                   [](PageRecipe& s) {
                                     s.samples = 2;
                                     s.planar = PLANARCONFIG_SEPARATE;
                                     s.extra_sample = EXTRASAMPLE_UNASSALPHA;
                                     s.pixel = [](uint32_t x, uint32_t y, double* d) {
                                       d[0] = GrayAt(x, y);
                                       d[1] = AlphaAt(x, y);
                                     };
                                   })},
      {"cmyk", cmyk},
      // A CMYK page with a profile of its own goes through that one, not the press profile.
      {"cmyk_own_profile",
       With(cmyk, [](PageRecipe& s) { s.icc = converter::testing::OddCmykProfile(); })},
      {"ycbcr_uncompressed", YCbCr(1)},
      {"ycbcr_subsampled_2x2", YCbCr(2)},
      {"jpeg_strips", With(Rgb8(COMPRESSION_JPEG), jpeg)},
      {"jpeg_tiles", With(Rgb8(COMPRESSION_JPEG),
                          [=](PageRecipe& s) {
                            jpeg(s);
                            s.tile_side = 16;
                          })},
      {"cielab8", With(Rgb8(COMPRESSION_LZW),
                       [](PageRecipe& s) {
                         s.photometric = PHOTOMETRIC_CIELAB;
                         // Neutral grays: L* from the gray level, a* = b* = 0.
                         s.pixel = [](uint32_t x, uint32_t y, double* d) {
                           d[0] = GrayAt(x, y);
                           d[1] = 0;
                           d[2] = 0;
                         };
                       })},
      {"rgb8_rotated_90", With(Rgb8(COMPRESSION_NONE), [](PageRecipe& s) { s.orientation = 6; })},
      {"rgb8_rotated_180", With(Rgb8(COMPRESSION_LZW), [](PageRecipe& s) { s.orientation = 3; })},
      {"gray8_transposed", With(Gray8(COMPRESSION_NONE), [](PageRecipe& s) { s.orientation = 5; })},
  };
}

PageRecipe KindNamed(const std::string& name) {
  // The whole list is rebuilt on each call, and the first kind with a matching name is returned.
  // An unknown name throws instead of yielding a default recipe.
  for (const PageKind& kind : PageKinds()) {
    if (kind.name == name) return kind.recipe;
  }
  throw std::invalid_argument("no page kind " + name);
}

}  // namespace halcyra::pipeline::testing
