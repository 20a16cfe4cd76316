#pragma once

#include <tiffio.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace halcyra::converter {

// Where a page's strips really are, when its RowsPerStrip disagrees with the
// number of strips it stores. Strips run plane after plane.
struct StripTable {
  uint32_t rows_per_strip = 0;
  std::vector<uint64_t> offsets;
  std::vector<uint64_t> byte_counts;
};

struct StripGeometry {
  uint32_t height = 0;
  uint32_t planes = 1;
  uint64_t row_bytes = 0;  // one decoded row of one plane
  bool compressed = false;
};

// Compares the file's own RowsPerStrip with its strip count. Returns nothing
// when they agree (libtiff reads the page as it is); the real layout when the
// strip count, and for uncompressed data the byte counts, show it. Throws
// ConvertError when they disagree and the real layout cannot be made out.
std::optional<StripTable> FindRealStrips(TIFF* tif, const StripGeometry& geometry);

}  // namespace halcyra::converter
