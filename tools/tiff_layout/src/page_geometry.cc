#include "tiff_layout/page_geometry.h"

#include <algorithm>

namespace halcyra::tiff_layout {
namespace {

uint16_t ColorSamples(uint16_t photometric, uint16_t ink_set, uint16_t samples) {
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
      return 1;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB:
      return 3;
    case PHOTOMETRIC_SEPARATED:
      return ink_set == INKSET_CMYK ? 4 : samples;
    default:
      return samples;
  }
}

}  // namespace

uint16_t SamplesInUse(TIFF* tif, const RawDirectory& raw) {
  uint16_t samples = 1;
  uint16_t photometric = 0;
  uint16_t ink_set = INKSET_CMYK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &ink_set);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
    photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  }
  const uint16_t color = ColorSamples(photometric, ink_set, samples);
  if (color >= samples) return samples;
  bool alpha = false;
  if (!raw.Has(TIFFTAG_EXTRASAMPLES)) {
    alpha = photometric == PHOTOMETRIC_RGB && samples == 4;
  } else {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    alpha = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count > 0 &&
            (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA);
  }
  return static_cast<uint16_t>(std::min<int>(samples, color + (alpha ? 1 : 0)));
}

PageGeometry GeometryOf(TIFF* tif, const RawDirectory& raw) {
  PageGeometry geometry;
  uint16_t samples = 1;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &geometry.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  geometry.planes = planar == PLANARCONFIG_SEPARATE ? std::max<uint16_t>(samples, 1) : 1;
  geometry.planes_in_use = geometry.planes == 1 ? 1 : SamplesInUse(tif, raw);
  geometry.compressed = compression != COMPRESSION_NONE;
  geometry.tiled = TIFFIsTiled(tif) != 0;
  if (geometry.tiled) {
    geometry.tiles = TIFFNumberOfTiles(tif);
    geometry.tile_bytes = TIFFTileSize64(tif);
  }
  geometry.strip_bytes = [tif](uint32_t rows) { return TIFFVStripSize64(tif, rows); };
  return geometry;
}

}  // namespace halcyra::tiff_layout
