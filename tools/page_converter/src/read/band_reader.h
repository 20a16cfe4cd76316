#pragma once

#include <cstdint>
#include <vector>

#include "read/page_info.h"
#include "read/tiff_file.h"

namespace halcyra::converter {

// Decodes the page one band at a time, in the file's own sample layout: a
// band is one strip, or one row of tiles pasted side by side. Strips too big
// to hold are read a scanline at a time. Memory is one band, not one page.
class BandReader {
 public:
  BandReader(const TiffFile& file, const PageInfo& page);

  uint32_t band_count() const { return band_count_; }
  uint32_t band_height(uint32_t band) const;
  // Bands must be read in order when this is true (scanline reading).
  bool sequential_only() const { return by_scanline_; }

  void Read(uint32_t band);
  // Row `row` (within the current band) of plane `plane`.
  const uint8_t* Row(int plane, uint32_t row) const {
    return planes_[plane].data() + size_t{row} * row_bytes_;
  }

 private:
  void ReadStrip(uint32_t band);
  // From the page's real strip table, decoded by libtiff from our buffer.
  void ReadRealStrip(uint32_t band);
  // Strip or tile `index` of the real table into `out` (`size` bytes), decoded
  // by libtiff as its own strip or tile `own`. An unused plane with no data
  // reads as zeros.
  void ReadRealChunk(uint32_t index, uint32_t own, uint8_t* out, size_t size);
  void ReadTileRow(uint32_t band);

  const TiffFile& file_;
  const PageInfo& page_;
  int plane_count_ = 1;
  uint32_t band_rows_ = 0;
  uint32_t band_count_ = 0;
  size_t row_bytes_ = 0;  // one row of one plane
  bool by_scanline_ = false;
  std::vector<std::vector<uint8_t>> planes_;
  std::vector<uint8_t> tile_;
  std::vector<uint8_t> raw_;  // one stored strip or tile, for ReadRealChunk
};

}  // namespace halcyra::converter
