/*
 * Finds the offsets of a TIFF file's top-level directories from the raw bytes. ReadHeader picks
 * the byte order and classic or BigTIFF and yields the first offset; WalkIfdChain then follows
 * each directory's next pointer until it reaches zero, a repeat, or an offset the file cannot
 * hold. Layout carries the sizes that differ between the two formats, so the walk is written once
 * for both.
 */
#include "ifd_chain.h"

#include <unordered_set>

namespace halcyra::splitter {
namespace {

struct Layout {
  bool big_endian = false;
  bool big_tiff = false;
  uint64_t Value(const uint8_t* bytes, int size) const {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
      // Big-endian takes bytes first to last, little-endian last to first: "MM" bytes 00 2A and
      // "II" bytes 2A 00 both give 42.
      const int at = big_endian ? i : size - 1 - i;
      value = (value << 8) | bytes[at];
    }
    return value;
  }
  int CountSize() const { return big_tiff ? 8 : 2; }
  int EntrySize() const { return big_tiff ? 20 : 12; }
  int OffsetSize() const { return big_tiff ? 8 : 4; }
  uint64_t HeaderSize() const { return big_tiff ? 16 : 8; }
};

bool ReadValue(const ByteReader& file, const Layout& layout, uint64_t offset, int size,
               uint64_t* value) {
  uint8_t bytes[8];
  if (!file.Read(offset, bytes, size)) return false;
  *value = layout.Value(bytes, size);
  return true;
}

// Reads the header; false when it is not one.
bool ReadHeader(const ByteReader& file, Layout* layout, uint64_t* first) {
  uint8_t header[16];
  if (!file.Read(0, header, 8)) return false;
  if (header[0] == 'I' && header[1] == 'I') {
    layout->big_endian = false;
  } else if (header[0] == 'M' && header[1] == 'M') {
    layout->big_endian = true;
  } else {
    return false;
  }
  const uint64_t version = layout->Value(header + 2, 2);
  if (version == 42) {
    *first = layout->Value(header + 4, 4);
    return true;
  }
  // BigTIFF needs all 16 header bytes: bytes 4–5 hold the offset size, which must be 8, and bytes
  // 6–7 must be zero.
  if (version != 43 || !file.Read(0, header, 16)) return false;
  layout->big_tiff = true;
  if (layout->Value(header + 4, 2) != 8 || layout->Value(header + 6, 2) != 0) return false;
  *first = layout->Value(header + 8, 8);
  return true;
}

}  // namespace

IfdChain WalkIfdChain(const ByteReader& file) {
  IfdChain chain;
  Layout layout;
  uint64_t offset = 0;
  if (!ReadHeader(file, &layout, &offset)) return chain;
  const uint64_t size = file.Size();
  std::unordered_set<uint64_t> seen;
  while (offset != 0) {
    if (!seen.insert(offset).second) break;  // a loop: every page is already listed
    uint64_t count = 0;
    // An offset inside the header or at or past the end cannot hold a directory; a bad first
    // offset ends the walk with no offsets and no break_reason, since only a chain that already
    // has pages counts as broken.
    if (offset < layout.HeaderSize() || offset >= size ||
        !ReadValue(file, layout, offset, layout.CountSize(), &count)) {
      if (!chain.offsets.empty()) {
        chain.break_reason = "the directory offset " + std::to_string(offset) +
                             " lies outside the file (" + std::to_string(size) + " bytes)";
      }
      break;
    }
    chain.offsets.push_back(offset);
    // Entries and the next pointer must lie inside the file; the division keeps a huge count
    // from overflowing.
    const uint64_t room = size - offset - layout.CountSize();
    // Entries running past the end keep the directory in offsets but end the walk with no
    // break_reason.
    if (count > room / layout.EntrySize()) break;
    const uint64_t next_at = offset + layout.CountSize() + count * layout.EntrySize();
    // The next pointer is read straight into offset, which drives the loop.
    if (!ReadValue(file, layout, next_at, layout.OffsetSize(), &offset)) {
      chain.break_reason = "the directory at offset " + std::to_string(chain.offsets.back()) +
                           " is cut off by the end of the file";
      break;
    }
  }
  return chain;
}

}  // namespace halcyra::splitter
