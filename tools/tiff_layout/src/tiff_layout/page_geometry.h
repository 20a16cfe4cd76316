#pragma once

#include <tiffio.h>

#include <cstdint>
#include <functional>

#include "tiff_layout/data_damage.h"
#include "tiff_layout/raw_directory.h"

namespace halcyra::tiff_layout {

// What the layout of a page's strips or tiles must fit, from libtiff's reading of the
// directory (size, samples, compression), not from its strip arrays.
struct PageGeometry {
  uint32_t height = 0;
  uint32_t planes = 1;         // separate planes, else 1
  uint32_t planes_in_use = 1;  // planes the picture is made of; the others may be empty
  bool compressed = false;
  bool tiled = false;
  uint64_t tiles = 0;       // tiles of all planes
  uint64_t tile_bytes = 0;  // one decoded tile of one plane
  // Decoded bytes of a strip of `rows` rows of one plane.
  std::function<uint64_t(uint32_t rows)> strip_bytes;
  // Whether the compressed data at `offset` (`bytes` long), decoded as the page's first strip,
  // yields row `rows` - 1: the strip holds at least `rows` rows. Fax codecs (`fax`) also fill
  // the one row after the strip's last.
  std::function<bool(uint64_t offset, uint64_t bytes, uint32_t rows)> decodes_rows;
  // Whether the compressed data at `offset` (`bytes` long) is whole as libtiff's own strip or
  // tile `chunk` (`rows` tall; a tile's height is the page's): decoded as that chunk, it yields
  // its last row and libtiff tells of no damaged data meanwhile.
  std::function<bool(uint64_t offset, uint64_t bytes, uint32_t chunk, uint32_t rows)> decodes_whole;
  bool fax = false;
  // libtiff's own RowsPerStrip, at most the height: the strips libtiff decodes with.
  uint32_t libtiff_rows_per_strip = 0;
};

// The geometry of the page libtiff is positioned on; `raw` is that page's directory and `file`
// its bytes. `watch` hears libtiff's messages (the caller's handlers feed it), or is null. The
// result uses `tif`, `file` and `watch`, which must outlive it.
PageGeometry GeometryOf(TIFF* tif, const RawDirectory& raw, const ByteSource& file,
                        DamageWatch* watch);

// The samples the picture is made of: the colour samples of the photometric interpretation,
// and the first extra sample when it is alpha (as is a fourth sample of an RGB page that has
// no ExtraSamples tag). All samples when the interpretation is not a known one.
uint16_t SamplesInUse(TIFF* tif, const RawDirectory& raw);

// Colour samples a pixel of this photometric has (CMYK only for that ink set); 0 for kinds whose
// count the photometric alone does not tell.
uint16_t ColorChannels(uint16_t photometric, uint16_t ink_set);

}  // namespace halcyra::tiff_layout
