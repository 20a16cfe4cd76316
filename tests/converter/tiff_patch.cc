#include "tiff_patch.h"

#include <tiff.h>

namespace halcyra::converter::testing {
namespace {

uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return Le16(b, at) | (Le16(b, at + 2) << 16);
}

}  // namespace

bool PatchLongArray(std::vector<uint8_t>* bytes, uint16_t tag, uint32_t index, uint32_t value) {
  const std::vector<uint8_t>& b = *bytes;
  if (b.size() < 8 || b[0] != 'I' || Le16(b, 2) != 42) return false;
  const uint32_t directory = Le32(b, 4);
  const uint32_t entries = Le16(b, directory);
  for (uint32_t e = 0; e < entries; ++e) {
    const size_t at = directory + 2 + 12 * size_t{e};
    if (Le16(b, at) != tag) continue;
    if (Le16(b, at + 2) != TIFF_LONG || Le32(b, at + 4) <= index) return false;
    // One LONG sits in the entry itself; more are stored elsewhere.
    const size_t slot = Le32(b, at + 4) == 1 ? at + 8 : Le32(b, at + 8) + 4 * size_t{index};
    for (int i = 0; i < 4; ++i) (*bytes)[slot + i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
  }
  return false;
}

}  // namespace halcyra::converter::testing
