/*
 * Reads, patches and builds little-endian classic TIFF bytes by hand, for files libtiff would not
 * write. The two patchers read the first directory's offset at byte 4, scan its 12-byte entries
 * for a tag, and rewrite a value in place. HandMadeTiff lays out the header, one directory and
 * zeroed image data straight after it.
 */
#include "tiff_patch.h"

#include <tiff.h>

#include <algorithm>

namespace halcyra::converter::testing {
namespace {

// Reads two bytes, least significant first: 0x2A 0x00 gives 42.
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
    // Entries follow the 2-byte count, 12 bytes each: tag, type, count, then the value or its
    // offset.
    const size_t at = directory + 2 + 12 * size_t{e};
    if (Le16(b, at) != tag) continue;
    // Fails unless the entry is LONG and index is below its count: a count of 3 allows indexes 0
    // to 2.
    if (Le16(b, at + 2) != TIFF_LONG || Le32(b, at + 4) <= index) return false;
    // One LONG sits in the entry itself; more are stored elsewhere.
    const size_t slot = Le32(b, at + 4) == 1 ? at + 8 : Le32(b, at + 8) + 4 * size_t{index};
    for (int i = 0; i < 4; ++i) (*bytes)[slot + i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
  }
  return false;
}

bool SetSingleLong(std::vector<uint8_t>* bytes, uint16_t tag, uint32_t value) {
  std::vector<uint8_t>& b = *bytes;
  if (b.size() < 8 || b[0] != 'I' || Le16(b, 2) != 42) return false;
  const uint32_t directory = Le32(b, 4);
  const uint32_t entries = Le16(b, directory);
  for (uint32_t e = 0; e < entries; ++e) {
    const size_t at = directory + 2 + 12 * size_t{e};
    if (Le16(b, at) != tag) continue;
    // Any single-valued entry qualifies. Its type becomes LONG and all four value bytes are
    // rewritten, which clears what a SHORT left in the upper half.
    if (Le32(b, at + 4) != 1) return false;
    b[at + 2] = TIFF_LONG;
    b[at + 3] = 0;
    for (int i = 0; i < 4; ++i) b[at + 8 + i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
  }
  return false;
}

std::vector<uint8_t> HandMadeTiff(std::vector<TiffEntry> entries, uint32_t data_size) {
  const bool tiled = std::any_of(entries.begin(), entries.end(),
                                 [](const TiffEntry& e) { return e.tag == TIFFTAG_TILEWIDTH; });
  // Two extra entries hold the data offset and the byte count. For example, 5 given entries make a
  // count of 7, with data at 8 + 2 + 84 + 4 = 98.
  const uint32_t count = static_cast<uint32_t>(entries.size()) + 2;
  const uint32_t data_offset = 8 + 2 + 12 * count + 4;
  entries.push_back({tiled ? uint16_t{TIFFTAG_TILEOFFSETS} : uint16_t{TIFFTAG_STRIPOFFSETS},
                     TIFF_LONG, data_offset});
  entries.push_back({tiled ? uint16_t{TIFFTAG_TILEBYTECOUNTS} : uint16_t{TIFFTAG_STRIPBYTECOUNTS},
                     TIFF_LONG, data_size});
  // Directory entries must be in ascending tag order, so the two added entries are sorted in.
  std::sort(entries.begin(), entries.end(),
            [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
  std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(count, 2);
  for (const TiffEntry& e : entries) {
    put(e.tag, 2);
    put(e.type, 2);
    put(1, 4);
    // A SHORT fills the first two bytes of the 4-byte value field, followed by two zero bytes.
    put(e.value, e.type == TIFF_SHORT ? 2 : 4);
    if (e.type == TIFF_SHORT) put(0, 2);
  }
  // A zero next-directory offset makes this the only page.
  put(0, 4);
  bytes.resize(bytes.size() + data_size, 0);
  return bytes;
}

}  // namespace halcyra::converter::testing
