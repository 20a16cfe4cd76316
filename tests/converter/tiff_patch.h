#pragma once

#include <cstdint>
#include <vector>

namespace halcyra::converter::testing {

// Sets entry `index` of a LONG array tag (e.g. StripOffsets) in the first
// directory of a little-endian classic TIFF. False when there is no such entry.
bool PatchLongArray(std::vector<uint8_t>* bytes, uint16_t tag, uint32_t index, uint32_t value);

}  // namespace halcyra::converter::testing
