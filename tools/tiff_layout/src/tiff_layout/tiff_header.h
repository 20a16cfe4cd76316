#pragma once

#include <cstddef>
#include <cstdint>

namespace halcyra::tiff_layout {

// What the first bytes of a file say about it.
struct TiffHeader {
  enum class Status {
    kTiff,
    kTooShort,   // a byte-order mark, then too few bytes for the header
    kNotTiff,    // no TIFF byte-order mark or version
    kBadBigTiff  // BigTIFF with an offset size other than 8
  };
  Status status = Status::kNotTiff;
  bool big_endian = false;
  bool big_tiff = false;
  uint64_t first_directory = 0;

  uint64_t HeaderSize() const { return big_tiff ? 16 : 8; }
  int CountSize() const { return big_tiff ? 8 : 2; }
  int EntrySize() const { return big_tiff ? 20 : 12; }
  int OffsetSize() const { return big_tiff ? 8 : 4; }
};

inline constexpr size_t kTiffHeaderBytes = 16;

// Reads the header from the first `size` bytes of a file (up to kTiffHeaderBytes are used).
TiffHeader ParseTiffHeader(const uint8_t* head, size_t size);

}  // namespace halcyra::tiff_layout
