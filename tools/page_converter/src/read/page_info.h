#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "read/tiff_file.h"
#include "tiff_layout/strip_layout.h"

namespace halcyra::converter {

enum class Alpha { kNone, kAssociated, kUnassociated };

struct Density {
  int unit = 0;  // JFIF: 0 aspect ratio only, 1 dots per inch, 2 dots per cm
  uint16_t x = 1;
  uint16_t y = 1;
  // The resolutions as stored, before rounding: their ratio decides the stretch.
  double exact_x = 1;
  double exact_y = 1;
};

// What the first page is and how it will be decoded.
struct PageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bits = 0;
  uint16_t samples = 0;        // samples per pixel, extra samples included
  uint16_t sample_format = 0;  // SAMPLEFORMAT_*
  uint16_t photometric = 0;    // as decoded (JPEG's YCbCr is read as RGB)
  uint16_t color_channels = 0;
  Alpha alpha = Alpha::kNone;
  bool separate_planes = false;
  bool tiled = false;
  uint32_t tile_width = 0;
  uint32_t tile_height = 0;
  uint32_t rows_per_strip = 0;
  // Set when the page's stored layout needed repair (a wrong RowsPerStrip,
  // surplus entries, a missing or overlong byte count...); then
  // rows_per_strip is the real one and strips or tiles are read from this
  // table, not libtiff's.
  std::optional<tiff_layout::PageLayout> real_strips;
  uint16_t orientation = 1;
  bool use_rgba = false;   // layout our own unpacking does not cover
  bool lab = false;        // CIELab, ICCLab or ITULab
  int out_components = 3;  // 1 gray, 3 RGB
  Density density;
  std::vector<uint8_t> icc;
};

// Reads and checks the current directory. Refuses pages JPEG cannot hold or
// whose rows would not fit a sane allocation, before any pixel is decoded.
PageInfo ReadPageInfo(const TiffFile& file);

// Whether the page's strips or tiles run past the end of the file.
bool DataRunsPastEnd(const TiffFile& file);

inline constexpr uint32_t kJpegMaxSide = 65535;

}  // namespace halcyra::converter
