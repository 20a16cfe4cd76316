/*
 * Works out the real strip height when a page's strip count does not match its RowsPerStrip.
 * FindRealStrips reads the raw directory and returns nothing when the count agrees or there is
 * nothing to check. Otherwise it derives the one strip height that yields exactly the stored count
 * per plane: from the first byte count for uncompressed data, or from the height divided among the
 * strips for compressed data. Any count it cannot explain throws ConvertError through Refuse.
 */
#include "strip_layout.h"

#include <algorithm>
#include <string>

#include "convert_error.h"
#include "raw_directory.h"

namespace halcyra::converter {
namespace {

uint64_t StripsPerPlane(uint32_t height, uint64_t rows_per_strip) {
  // Rounds up: height 100 with 30 rows per strip gives 4 strips.
  return (height + rows_per_strip - 1) / rows_per_strip;
}

[[noreturn]] void Refuse(uint64_t stored_rows, uint64_t count) {
  throw ConvertError("the page's " + std::to_string(count) +
                     " strips fit neither its RowsPerStrip of " + std::to_string(stored_rows) +
                     " nor any other strip height; refusing a garbled picture");
}

}  // namespace

std::optional<StripTable> FindRealStrips(TIFF* tif, const StripGeometry& geometry) {
  const RawDirectory raw(tif);
  const uint64_t count = raw.Count(TIFFTAG_STRIPOFFSETS);
  if (count == 0 || geometry.height == 0 || geometry.planes == 0) return std::nullopt;
  const std::vector<uint64_t> stored = raw.Integers(TIFFTAG_ROWSPERSTRIP, 1);
  // Left out (or 0, which libtiff reads the same way), RowsPerStrip means
  // one strip per plane.
  const uint64_t stored_rows = stored.empty() || stored[0] == 0 ? 0xffffffffu : stored[0];
  const uint64_t expected =
      geometry.planes *
      StripsPerPlane(geometry.height, std::min<uint64_t>(stored_rows, geometry.height));
  if (count == expected) return std::nullopt;
  // Every plane needs the same number of strips, and no plane can have more strips than rows.
  if (count % geometry.planes != 0 || count > uint64_t{geometry.planes} * geometry.height) {
    Refuse(stored_rows, count);
  }
  const uint64_t per_plane = count / geometry.planes;
  // For example, height 100 with 4 strips per plane gives 25 rows.
  uint64_t rows = (geometry.height + per_plane - 1) / per_plane;
  StripTable table;
  table.offsets = raw.Integers(TIFFTAG_STRIPOFFSETS, count);
  table.byte_counts = raw.Integers(TIFFTAG_STRIPBYTECOUNTS, count);
  if (table.offsets.size() != count || table.byte_counts.size() != count) {
    Refuse(stored_rows, count);
  }
  for (const uint64_t bytes : table.byte_counts) {
    // An empty strip gives no row count to work from, so the page is refused.
    if (bytes == 0) Refuse(stored_rows, count);
  }
  // Uncompressed strips say exactly how many rows they hold; compressed ones
  // are taken to be as tall as the strip count allows.
  if (!geometry.compressed) {
    if (geometry.row_bytes == 0 || table.byte_counts[0] % geometry.row_bytes != 0) {
      Refuse(stored_rows, count);
    }
    // Taken from the first strip: 4800 bytes at 1200 bytes per row gives 4 rows.
    rows = table.byte_counts[0] / geometry.row_bytes;
  }
  // The height must reproduce the count. Height 10 with 6 strips gives rows = 2, but 10/2 = 5
  // strips, so the page is refused.
  if (rows == 0 || StripsPerPlane(geometry.height, rows) != per_plane) Refuse(stored_rows, count);
  table.rows_per_strip = static_cast<uint32_t>(rows);
  return table;
}

}  // namespace halcyra::converter
