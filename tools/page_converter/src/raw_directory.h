#pragma once

#include <tiffio.h>

#include <cstdint>
#include <vector>

namespace halcyra::converter {

// The current directory's entries as the file stores them. libtiff repairs
// some inconsistent directories on reading (adding ExtraSamples, dropping
// strip arrays whose length does not fit RowsPerStrip); this shows what was
// actually written.
class RawDirectory {
 public:
  // Reads the entries through libtiff's own I/O; empty when unreadable.
  explicit RawDirectory(TIFF* tif);

  bool Has(uint16_t tag) const { return Find(tag) != nullptr; }
  // Number of values of `tag`; 0 when absent.
  uint64_t Count(uint16_t tag) const;
  // The values of an integer entry (BYTE, SHORT, LONG, LONG8), or empty when
  // it is absent, of another type, or has more than `limit` values.
  std::vector<uint64_t> Integers(uint16_t tag, uint64_t limit) const;

 private:
  struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint64_t count = 0;
    uint64_t field_offset = 0;  // file offset of the value-or-offset field
  };

  const Entry* Find(uint16_t tag) const;
  bool ReadAt(uint64_t offset, void* buffer, size_t size) const;
  uint64_t Unsigned(const uint8_t* bytes, int size) const;

  TIFF* tif_;
  bool big_ = false;
  std::vector<Entry> entries_;
};

// Reads `size` bytes at `offset` of the file through libtiff's own I/O.
bool ReadFileBytes(TIFF* tif, uint64_t offset, void* buffer, size_t size);

}  // namespace halcyra::converter
