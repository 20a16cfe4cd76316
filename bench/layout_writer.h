#pragma once

#include <tiff.h>

#include <cstdint>
#include <string>
#include <vector>

namespace halcyra::bench {

enum class Kind { kBilevel, kGray, kRgb, kRgb16, kCmyk, kPalette, kRgba };

// One way of storing a page: its samples, compression, predictor, strips or tiles.
struct Variant {
  const char* file;
  Kind kind;
  uint16_t compression;
  uint16_t predictor;
  uint32_t tile;  // 0: strips
};

// Every layout the converter must handle.
inline constexpr Variant kVariants[] = {
    {"a-bilevel-g4", Kind::kBilevel, COMPRESSION_CCITTFAX4, 0, 0},
    {"b-gray8-lzw", Kind::kGray, COMPRESSION_LZW, 0, 0},
    {"c-rgb8-lzw-pred", Kind::kRgb, COMPRESSION_LZW, 2, 0},
    {"d-rgb8-deflate", Kind::kRgb, COMPRESSION_ADOBE_DEFLATE, 2, 0},
    {"e-rgb8-jpeg-ycbcr", Kind::kRgb, COMPRESSION_JPEG, 0, 0},
    {"f-rgb8-tiled256", Kind::kRgb, COMPRESSION_LZW, 2, 256},
    {"g-rgb16-lzw-pred", Kind::kRgb16, COMPRESSION_LZW, 2, 0},
    {"h-cmyk8-lzw", Kind::kCmyk, COMPRESSION_LZW, 0, 0},
    {"i-palette8-lzw", Kind::kPalette, COMPRESSION_LZW, 0, 0},
    {"j-rgba8-lzw-pred", Kind::kRgba, COMPRESSION_LZW, 2, 0},
};

// Size and resolution of written pages.
struct PageGeometry {
  uint32_t width;
  uint32_t height;
  float x_dpi = 300;
  float y_dpi = 300;
};

// Writes one synthetic document page (DocumentPage, seeds first_seed, first_seed + 1, ...) per
// entry of `pages`, stored in that entry's layout, and prints the path. False when libtiff
// fails.
bool WriteFile(const std::string& path, const std::vector<const Variant*>& pages,
               const PageGeometry& geometry, uint32_t first_seed = 1);

}  // namespace halcyra::bench
