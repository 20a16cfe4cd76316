#pragma once

#include <cstdint>

namespace halcyra::converter {

// The page as 8-bit gray or RGB rows, in the file's row order, one band
// (strip or row of tiles) at a time.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual uint32_t band_count() const = 0;
  virtual uint32_t band_height(uint32_t band) const = 0;
  // True when bands can only be read first to last.
  virtual bool sequential_only() const = 0;
  virtual void ReadBand(uint32_t band) = 0;
  // Row `row` of the band last read; valid until the next call.
  virtual const uint8_t* Row(uint32_t row) = 0;
};

}  // namespace halcyra::converter
