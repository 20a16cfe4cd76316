/*
 * Turns PageRecipe descriptions into real TIFF files through libtiff. WriteTiff opens the file.
 * For each recipe, SetTags fills the directory tags, WriteData samples the recipe's pixel function
 * strip by strip or tile by tile, and Pack encodes those samples at the page's depth and format.
 * TIFFWriteDirectory then finishes the page. Tags go in before any data, because libtiff sizes and
 * numbers the strips and tiles from them. Subsampled YCbCr without JPEG takes a separate writer,
 * since its strips interleave lumas with averaged chroma.
 */
#include "tiff_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halcyra::converter::testing {
namespace {

// Packs `count` samples into `out` as the file stores them (MSB first for
// fewer than 8 bits, native byte order otherwise; libtiff swaps as needed).
void Pack(const PageRecipe& recipe, const std::vector<double>& values, std::vector<uint8_t>* out) {
  const size_t count = values.size();
  if (recipe.bits < 8) {
    // Sub-byte samples run on without padding: for example, 45 one-bit samples need (45 + 7) / 8 =
    // 6 bytes, and the last byte holds 5 bits.
    out->assign((count * recipe.bits + 7) / 8, 0);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t value = static_cast<uint32_t>(values[i]);
      for (int b = 0; b < recipe.bits; ++b) {
        // Bit b of sample i lands at overall bit i*bits + b, filling each byte from its high bit.
        // For example, a 2-bit sample of 3 at i = 1 sets bits 2 and 3, which are masks 0x20 and
        // 0x10 of byte 0.
        const size_t bit = i * recipe.bits + b;
        if ((value >> (recipe.bits - 1 - b)) & 1)
          (*out)[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
      }
    }
    return;
  }
  const size_t bytes = recipe.bits / 8;
  out->assign(count * bytes, 0);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* dst = out->data() + i * bytes;
    const double v = values[i];
    // Float samples are copied as they are, in 32 or 64 bits. Integer samples are rounded to the
    // nearest value first.
    if (recipe.sample_format == SAMPLEFORMAT_IEEEFP) {
      if (bytes == 4) {
        const float f = static_cast<float>(v);
        std::memcpy(dst, &f, 4);
      } else {
        std::memcpy(dst, &v, 8);
      }
    } else if (bytes == 1) {
      // The cast to the sample width keeps only the low bits, so an out-of-range value wraps
      // around instead of clamping.
      const int64_t n = std::llround(v);
      *dst = static_cast<uint8_t>(n);
    } else if (bytes == 2) {
      const uint16_t n = static_cast<uint16_t>(std::llround(v));
      std::memcpy(dst, &n, 2);
    } else {
      const uint32_t n = static_cast<uint32_t>(std::llround(v));
      std::memcpy(dst, &n, 4);
    }
  }
}

// Samples of the block [x0, x0+w) x [y0, y0+h) for one plane (or all
// samples when contiguous); pixels outside the page are zero.
std::vector<double> Block(const PageRecipe& recipe, uint32_t x0, uint32_t y0, uint32_t w,
                          uint32_t h, int plane) {
  const bool separate = recipe.planar == PLANARCONFIG_SEPARATE;
  const int per_pixel = separate ? 1 : recipe.samples;
  // The buffer is zero-filled first, so a tile that runs past the page keeps zeros there. For
  // example, a 16-wide tile at x0 = 32 on a 40-wide page fills only columns 0 to 7.
  std::vector<double> values(size_t{w} * h * per_pixel, 0.0);
  std::vector<double> pixel(recipe.samples);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      if (x0 + x >= recipe.width || y0 + y >= recipe.height) continue;
      recipe.pixel(x0 + x, y0 + y, pixel.data());
      // Values are row-major within the block, so pixel (x, y) starts at (y*w + x) * per_pixel.
      double* dst = &values[(size_t{y} * w + x) * per_pixel];
      // With separate planes, only the requested sample is kept, one value per pixel.
      if (separate) {
        *dst = pixel[plane];
      } else {
        std::copy(pixel.begin(), pixel.end(), dst);
      }
    }
  }
  return values;
}

// Copies the recipe into the current directory. Optional tags are set only when their field is
// non-zero, true or non-empty.
void SetTags(TIFF* tif, const PageRecipe& recipe) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, recipe.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, recipe.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, recipe.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, recipe.samples);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, recipe.sample_format);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, recipe.photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, recipe.compression);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, recipe.planar);
  TIFFSetField(tif, TIFFTAG_FILLORDER, recipe.fill_order);
  if (recipe.predictor != 0) TIFFSetField(tif, TIFFTAG_PREDICTOR, recipe.predictor);
  if (recipe.orientation != 0) TIFFSetField(tif, TIFFTAG_ORIENTATION, recipe.orientation);
  if (recipe.ink_set != 0) TIFFSetField(tif, TIFFTAG_INKSET, recipe.ink_set);
  if (recipe.extra_sample != 0) {
    const uint16_t extra[1] = {recipe.extra_sample};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  // SGILOG pages are told that their input arrives as floats.
  if (recipe.compression == COMPRESSION_SGILOG) {
    TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
  }
  if (recipe.x_resolution > 0) {
    // All three resolution tags are written whenever x_resolution is positive; y_resolution is
    // never checked on its own.
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, recipe.x_resolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, recipe.y_resolution);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, recipe.resolution_unit);
  }
  if (!recipe.icc.empty()) {
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(recipe.icc.size()),
                 recipe.icc.data());
  }
  if (!recipe.colormap.empty()) {
    // The colormap holds three equal runs (red, then green, then blue), so each channel starts n =
    // size / 3 entries after the previous one. For example, 4 bits give 16 entries per channel and
    // 48 in all.
    const size_t n = recipe.colormap.size() / 3;
    TIFFSetField(tif, TIFFTAG_COLORMAP, recipe.colormap.data(), recipe.colormap.data() + n,
                 recipe.colormap.data() + 2 * n);
  }
  if (recipe.jpeg_rgb_input) {
    // In RGB colour mode libtiff takes RGB samples and converts them to YCbCr itself, so the pixel
    // function stays RGB.
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  if (recipe.ycbcr_subsampling != 0) {
    TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, recipe.ycbcr_subsampling, recipe.ycbcr_subsampling);
  }
  if (recipe.webp_lossless) TIFFSetField(tif, TIFFTAG_WEBP_LOSSLESS, 1);
  if (recipe.sample_range) {
    TIFFSetField(tif, TIFFTAG_SMINSAMPLEVALUE, recipe.smin);
    TIFFSetField(tif, TIFFTAG_SMAXSAMPLEVALUE, recipe.smax);
  }
  // Tiles and strips exclude each other: a non-zero tile_side makes square tiles and leaves
  // RowsPerStrip out.
  if (recipe.tile_side != 0) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, recipe.tile_side);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, recipe.tile_side);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, recipe.rows_per_strip);
  }
}

// Subsampled YCbCr strips hold, per block of s x s pixels, the s*s lumas
// followed by the block's average Cb and Cr. 8-bit, contiguous, strips only.
bool WriteSubsampledYCbCr(TIFF* tif, const PageRecipe& recipe) {
  const uint32_t s = recipe.ycbcr_subsampling;
  double pixel[3];
  for (uint32_t y0 = 0; y0 < recipe.height; y0 += recipe.rows_per_strip) {
    std::vector<uint8_t> strip;
    const uint32_t y_end = std::min(y0 + recipe.rows_per_strip, recipe.height);
    // Blocks start at y0 and step by s, so a strip holds whole block rows when rows_per_strip is a
    // multiple of s (8 rows with s = 2 give 4 block rows). Coordinates past the edge are clamped
    // to the last column or row, so edge blocks repeat edge pixels.
    for (uint32_t by = y0; by < y_end; by += s) {
      for (uint32_t bx = 0; bx < recipe.width; bx += s) {
        double chroma[2] = {0, 0};
        for (uint32_t dy = 0; dy < s; ++dy) {
          for (uint32_t dx = 0; dx < s; ++dx) {
            recipe.pixel(std::min(bx + dx, recipe.width - 1), std::min(by + dy, recipe.height - 1),
                         pixel);
            strip.push_back(static_cast<uint8_t>(std::lround(pixel[0])));
            // Chroma is the mean over the block's s*s pixels: with s = 2, each pixel adds a
            // quarter of its Cb and Cr.
            chroma[0] += pixel[1] / (s * s);
            chroma[1] += pixel[2] / (s * s);
          }
        }
        strip.push_back(static_cast<uint8_t>(std::lround(chroma[0])));
        strip.push_back(static_cast<uint8_t>(std::lround(chroma[1])));
      }
    }
    // Contiguous data, so the strip index is looked up for sample 0.
    const uint32_t index = TIFFComputeStrip(tif, y0, 0);
    if (TIFFWriteEncodedStrip(tif, index, strip.data(), static_cast<tmsize_t>(strip.size())) < 0) {
      return false;
    }
  }
  return true;
}

bool WriteData(TIFF* tif, const PageRecipe& recipe) {
  // Subsampled YCbCr needs its own layout, unless JPEG receives RGB and subsamples the data
  // itself.
  if (recipe.ycbcr_subsampling > 1 && !recipe.jpeg_rgb_input)
    return WriteSubsampledYCbCr(tif, recipe);
  // Separate planes repeat every strip or tile once per sample, one plane after another.
  // Contiguous data takes a single pass.
  const int planes = recipe.planar == PLANARCONFIG_SEPARATE ? recipe.samples : 1;
  std::vector<uint8_t> bytes;
  for (int plane = 0; plane < planes; ++plane) {
    if (recipe.tile_side != 0) {
      for (uint32_t y = 0; y < recipe.height; y += recipe.tile_side) {
        for (uint32_t x = 0; x < recipe.width; x += recipe.tile_side) {
          // Every tile is a full tile_side square, even at the page edge, with Block padding the
          // outside with zeros. For example, a 40 x 40 page in 16-pixel tiles writes 3 x 3 tiles.
          Pack(recipe, Block(recipe, x, y, recipe.tile_side, recipe.tile_side, plane), &bytes);
          const uint32_t tile = TIFFComputeTile(tif, x, y, 0, static_cast<uint16_t>(plane));
          if (TIFFWriteEncodedTile(tif, tile, bytes.data(), static_cast<tmsize_t>(bytes.size())) <
              0)
            return false;
        }
      }
      continue;
    }
    // One row at a time so that sub-byte rows stay byte aligned.
    for (uint32_t y = 0; y < recipe.height; y += recipe.rows_per_strip) {
      // The last strip may be short: a height of 30 in strips of 8 ends with a strip of 6 rows.
      const uint32_t rows = std::min(recipe.rows_per_strip, recipe.height - y);
      std::vector<uint8_t> strip;
      for (uint32_t r = 0; r < rows; ++r) {
        Pack(recipe, Block(recipe, 0, y + r, recipe.width, 1, plane), &bytes);
        strip.insert(strip.end(), bytes.begin(), bytes.end());
      }
      const uint32_t index = TIFFComputeStrip(tif, y, static_cast<uint16_t>(plane));
      if (TIFFWriteEncodedStrip(tif, index, strip.data(), static_cast<tmsize_t>(strip.size())) < 0)
        return false;
    }
  }
  return true;
}

}  // namespace

TIFF* OpenTiff(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  return TIFFOpenW(path.c_str(), mode);
#else
  return TIFFOpen(path.c_str(), mode);
#endif
}

bool WriteTiff(const std::filesystem::path& path, const std::vector<PageRecipe>& pages,
               std::string* error, const char* mode) {
  TIFF* tif = OpenTiff(path, mode);
  if (tif == nullptr) {
    *error = "cannot create " + path.string();
    return false;
  }
  // Each recipe becomes one directory, written as tags, then data, then TIFFWriteDirectory, which
  // opens the next page.
  for (const PageRecipe& recipe : pages) {
    SetTags(tif, recipe);
    if (!WriteData(tif, recipe) || !TIFFWriteDirectory(tif)) {
      *error = "libtiff could not write " + path.string();
      // On failure the handle is closed, but the partly written file stays on disk.
      TIFFClose(tif);
      return false;
    }
  }
  TIFFClose(tif);
  return true;
}

}  // namespace halcyra::converter::testing
