/*
 * Converts DocumentPage rows into the stored samples of one TIFF layout and writes them with
 * libtiff, one directory per page. WriteFile opens the file and gives each page the next seed.
 * WritePage first sets every tag through SetTags, then either writes scanlines or gathers rows
 * into bands and cuts them into tiles. EncodeRow turns one RGB row into the layout's samples. Only
 * one row, or one tile-high band, is held at a time.
 */
#include "layout_writer.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document_page.h"

namespace halcyra::bench {
namespace {

int Samples(Kind kind) {
  switch (kind) {
    case Kind::kBilevel:
    case Kind::kGray:
    case Kind::kPalette:
      return 1;
    case Kind::kCmyk:
    case Kind::kRgba:
      return 4;
    default:
      return 3;
  }
}

// 6x6x6 colour cube followed by 40 grays.
uint8_t PaletteIndex(const uint8_t* rgb) {
  // Exact grays go to the 40-entry ramp, with 0 at 216 and 255 at 255. Other colours round each
  // channel to one of six levels: (200, 100, 30) gives 4, 2, 1, which is index 157.
  if (rgb[0] == rgb[1] && rgb[1] == rgb[2]) return static_cast<uint8_t>(216 + rgb[0] * 39 / 255);
  const int r = (rgb[0] + 25) / 51, g = (rgb[1] + 25) / 51, b = (rgb[2] + 25) / 51;
  return static_cast<uint8_t>(r * 36 + g * 6 + b);
}

void SetTags(TIFF* tif, const Variant& v, const PageGeometry& geometry) {
  const uint32_t width = geometry.width, height = geometry.height;
  const int samples = Samples(v.kind);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE,
               v.kind == Kind::kBilevel ? 1
               : v.kind == Kind::kRgb16 ? 16
                                        : 8);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, v.compression);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, geometry.x_dpi);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, geometry.y_dpi);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (v.predictor != 0) TIFFSetField(tif, TIFFTAG_PREDICTOR, v.predictor);
  uint16_t photometric = PHOTOMETRIC_RGB;
  switch (v.kind) {
    case Kind::kBilevel:
      photometric = PHOTOMETRIC_MINISWHITE;
      break;
    case Kind::kGray:
      photometric = PHOTOMETRIC_MINISBLACK;
      break;
    case Kind::kCmyk:
      photometric = PHOTOMETRIC_SEPARATED;
      break;
    case Kind::kPalette:
      photometric = PHOTOMETRIC_PALETTE;
      break;
    default:
      break;
  }
  // JPEG pages are stored as YCbCr. JPEGCOLORMODE_RGB has libtiff accept RGB rows and convert them
  // itself, so EncodeRow still supplies RGB.
  if (v.compression == COMPRESSION_JPEG) {
    photometric = PHOTOMETRIC_YCBCR;
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  } else {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  }
  if (v.kind == Kind::kCmyk) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  if (v.kind == Kind::kRgba) {
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  if (v.kind == Kind::kPalette) {
    std::vector<uint16_t> map(3 * 256);
    for (int i = 0; i < 256; ++i) {
      int rgb[3];
      if (i < 216) {
        rgb[0] = i / 36 * 51, rgb[1] = i / 6 % 6 * 51, rgb[2] = i % 6 * 51;
      } else {
        rgb[0] = rgb[1] = rgb[2] = (i - 216) * 255 / 39;
      }
      // Rebuilds the levels PaletteIndex rounds to; the factor 257 maps 255 to the 16-bit full
      // scale 65535.
      for (int c = 0; c < 3; ++c) map[c * 256 + i] = static_cast<uint16_t>(rgb[c] * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
  }
  if (v.tile != 0) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, v.tile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, v.tile);
  } else if (v.kind == Kind::kBilevel) {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);  // fax-like: one strip
  } else {
    // JPEG strips hold 16 rows; other layouts take libtiff's default strip height.
    const uint32_t rows = v.compression == COMPRESSION_JPEG ? 16 : TIFFDefaultStripSize(tif, 0);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
  }
}

// Stored samples of row y.
void EncodeRow(const Variant& v, const DocumentPage& page, uint32_t y, std::vector<uint8_t>* out) {
  const uint32_t width = page.width();
  std::vector<uint8_t> rgb(size_t{width} * 3);
  page.Row(y, rgb.data());
  const size_t bytes = v.kind == Kind::kBilevel
                           ? (width + 7) / 8
                           : size_t{width} * Samples(v.kind) * (v.kind == Kind::kRgb16 ? 2 : 1);
  out->assign(bytes, 0);
  uint8_t* o = out->data();
  for (uint32_t x = 0; x < width; ++x) {
    const uint8_t* p = &rgb[size_t{x} * 3];
    // The weights sum to 256, so the shift yields a weighted average in 0..255.
    const uint8_t gray = static_cast<uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8);
    switch (v.kind) {
      case Kind::kBilevel:
        // With MINISWHITE a set bit is black, packed most significant bit first. out starts
        // zeroed, so only dark pixels need a store.
        if (gray < 128) o[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        break;
      case Kind::kGray:
        o[x] = gray;
        break;
      case Kind::kRgb:
        std::memcpy(o + 3 * x, p, 3);
        break;
      case Kind::kRgb16:
        for (int c = 0; c < 3; ++c) {
          // The factor 257 spreads 0..255 over 0..65535. XORing the noise byte into the low byte
          // keeps the low bits from echoing the high ones. Values are copied in host byte order.
          const uint16_t value = static_cast<uint16_t>((p[c] * 257) ^ (page.Noise(x, y, c) & 0xff));
          std::memcpy(o + 6 * x + 2 * c, &value, 2);
        }
        break;
      case Kind::kCmyk: {
        // k is what the brightest channel lacks from white, and each ink is the remainder rescaled
        // by 255 / (255 - k). For (200, 100, 50): k = 55, C 0, M 127, Y 191. Pure black would
        // divide by zero, so its inks are set to 0.
        const uint8_t k = static_cast<uint8_t>(255 - std::max({p[0], p[1], p[2]}));
        for (int c = 0; c < 3; ++c) {
          o[4 * x + c] = k == 255 ? 0 : static_cast<uint8_t>((255 - p[c] - k) * 255 / (255 - k));
        }
        o[4 * x + 3] = k;
        break;
      }
      case Kind::kPalette:
        o[x] = PaletteIndex(p);
        break;
      case Kind::kRgba:
        std::memcpy(o + 4 * x, p, 3);
        o[4 * x + 3] = page.Alpha(x, y);
        break;
    }
  }
}

bool WritePage(TIFF* tif, const Variant& v, const DocumentPage& page,
               const PageGeometry& geometry) {
  SetTags(tif, v, geometry);
  std::vector<uint8_t> row;
  if (v.tile == 0) {
    for (uint32_t y = 0; y < page.height(); ++y) {
      EncodeRow(v, page, y, &row);
      if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) return false;
    }
    return TIFFWriteDirectory(tif) != 0;
  }
  // Tiles: one band of rows at a time.
  const size_t row_bytes = size_t{page.width()} * Samples(v.kind);
  std::vector<uint8_t> band(row_bytes * v.tile);
  std::vector<uint8_t> tile(size_t{v.tile} * v.tile * Samples(v.kind));
  for (uint32_t y0 = 0; y0 < page.height(); y0 += v.tile) {
    // Rows below the page in the last band stay zero.
    std::fill(band.begin(), band.end(), 0);
    for (uint32_t r = 0; r < v.tile && y0 + r < page.height(); ++r) {
      EncodeRow(v, page, y0 + r, &row);
      std::memcpy(&band[r * row_bytes], row.data(), row_bytes);
    }
    const size_t tile_row = size_t{v.tile} * Samples(v.kind);
    for (uint32_t x0 = 0; x0 < page.width(); x0 += v.tile) {
      std::fill(tile.begin(), tile.end(), 0);
      // The last tile column may be partial. For width 874 and 256-pixel tiles, x0 = 768 leaves
      // 106 pixels, or 318 bytes, and the rest of the tile stays zero.
      const size_t bytes = std::min(tile_row, row_bytes - size_t{x0} * Samples(v.kind));
      for (uint32_t r = 0; r < v.tile; ++r) {
        std::memcpy(&tile[r * tile_row], &band[r * row_bytes + size_t{x0} * Samples(v.kind)],
                    bytes);
      }
      if (TIFFWriteTile(tif, tile.data(), x0, y0, 0, 0) < 0) return false;
    }
  }
  return TIFFWriteDirectory(tif) != 0;
}

}  // namespace

bool WriteFile(const std::string& path, const std::vector<const Variant*>& pages,
               const PageGeometry& geometry, uint32_t first_seed) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return false;
  bool ok = true;
  uint32_t seed = first_seed;
  for (const Variant* v : pages) {
    const DocumentPage page(geometry.width, geometry.height, seed++);
    // Once a page fails, later pages are skipped, but the file is still closed and its path
    // printed.
    ok = ok && WritePage(tif, *v, page, geometry);
  }
  TIFFClose(tif);
  std::printf("%s\n", path.c_str());
  return ok;
}

}  // namespace halcyra::bench
