#pragma once

#include <cstdint>
#include <vector>

namespace halcyra::converter::testing {

// Sets entry `index` of a LONG array tag (e.g. StripOffsets) in the first
// directory of a little-endian classic TIFF. False when there is no such entry.
bool PatchLongArray(std::vector<uint8_t>* bytes, uint16_t tag, uint32_t index, uint32_t value);

// Makes the single-valued SHORT or LONG entry `tag` of the first directory of
// a little-endian classic TIFF one LONG holding `value` (libtiff writes small
// values as SHORT). False when there is no such entry.
bool SetSingleLong(std::vector<uint8_t>* bytes, uint16_t tag, uint32_t value);

// One single-valued directory entry: tag, TIFF type (SHORT or LONG), value.
struct TiffEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t value;
};

// A little-endian classic TIFF with one directory holding `entries` plus
// the offset and byte count of one strip (or tile, when `entries` has a
// TileWidth) of `data_size` zero bytes: for headers libtiff would never write.
std::vector<uint8_t> HandMadeTiff(std::vector<TiffEntry> entries, uint32_t data_size);

}  // namespace halcyra::converter::testing
