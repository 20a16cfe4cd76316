#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tiff_layout/page_geometry.h"
#include "tiff_layout/raw_directory.h"

namespace halcyra::tiff_layout {

// A page whose layout is beyond repair; what() says why, in one line.
class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where one strip or tile is. `bytes` 0 (with `offset` 0) marks a plane the picture does not use
// and the file holds no data for.
struct Chunk {
  uint64_t offset = 0;
  uint64_t bytes = 0;
};

// Where a page's pixels really are: strips (or tiles) plane after plane, numbered as libtiff
// numbers them for this layout, each inside the file.
struct PageLayout {
  bool tiled = false;
  uint32_t rows_per_strip = 0;  // strips only; at most the page's height
  std::vector<Chunk> chunks;
  // What differs from the layout the directory states; empty when nothing does.
  std::string repair;
  bool repaired() const { return !repair.empty(); }
};

// Reads the page's strip or tile table from `raw` and checks it against `geometry`. Repairs
// what libtiff also reads through, or what the stored strips show beyond doubt:
// - surplus entries after the ones the page calls for (zero, or repeating an earlier strip, or
//   uncompressed strips whose sizes show the stated RowsPerStrip) are ignored;
// - a RowsPerStrip that disagrees with the strips stored is replaced by the strip height they
//   show (uncompressed: their byte counts; compressed: their number);
// - a byte count of 0 on an uncompressed strip with an offset is the strip's decoded size;
// - a byte count running past the end of the file is cut at the end;
// - a plane the picture does not use may have no data.
// Throws LayoutError for everything else: strips missing, at offset 0 or past the end,
// uncompressed strips too short for their rows, a strip count no strip height fits.
PageLayout ResolveLayout(const RawDirectory& raw, const PageGeometry& geometry, uint64_t file_size);

}  // namespace halcyra::tiff_layout
