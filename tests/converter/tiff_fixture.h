#pragma once

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace halcyra::converter::testing {

// Sample values of stored pixel (x, y), in the file's own units (an 8-bit
// sample is 0..255, a float whatever the float is), one per sample.
using SampleFunction = std::function<void(uint32_t x, uint32_t y, double* samples)>;

// A small TIFF page described field by field, written with libtiff.
struct PageRecipe {
  uint32_t width = 48;
  uint32_t height = 32;
  uint16_t photometric = PHOTOMETRIC_RGB;
  uint16_t bits = 8;
  uint16_t samples = 3;
  uint16_t sample_format = SAMPLEFORMAT_UINT;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t predictor = 0;  // 0: leave the tag out
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint32_t tile_side = 0;  // 0: strips
  uint32_t rows_per_strip = 8;
  uint16_t orientation = 0;  // 0: leave the tag out
  uint16_t fill_order = FILLORDER_MSB2LSB;
  uint16_t extra_sample = 0;  // EXTRASAMPLE_* for the sample after the colour ones
  uint16_t ink_set = 0;       // 0: leave the tag out
  float x_resolution = 0;     // 0: no resolution tags
  float y_resolution = 0;
  uint16_t resolution_unit = RESUNIT_INCH;
  std::vector<uint8_t> icc;
  std::vector<uint16_t> colormap;  // red, green, blue entries one after the other
  bool jpeg_rgb_input = false;     // JPEG YCbCr page written from RGB samples
  uint16_t ycbcr_subsampling = 0;  // same both ways; 0: leave the tag out
  bool webp_lossless = false;
  bool sample_range = false;  // write SMinSampleValue and SMaxSampleValue
  double smin = 0;
  double smax = 0;
  SampleFunction pixel;
};

// libtiff's TIFFOpen of `path`: by its UTF-16 name on Windows, where the narrow name reaches
// only MAX_PATH characters.
TIFF* OpenTiff(const std::filesystem::path& path, const char* mode);

// Writes `pages` (each one directory) to `path`. Returns false and names the
// problem in `error` when libtiff refuses. `mode` is libtiff's open mode
// ("wb" big-endian, "w8" BigTIFF...).
bool WriteTiff(const std::filesystem::path& path, const std::vector<PageRecipe>& pages,
               std::string* error, const char* mode = "w");

}  // namespace halcyra::converter::testing
