#pragma once

#include <tiffio.h>

#include <cstdint>
#include <vector>

#include "tiff_layout/byte_source.h"
#include "tiff_layout/tiff_header.h"

namespace halcyra::tiff_layout {

// One directory's entries as the file stores them, every read bounds-checked. libtiff repairs
// some inconsistent directories as it reads them (padding or cutting strip arrays to the count
// RowsPerStrip calls for, adding ExtraSamples, estimating byte counts, chopping one big strip);
// this shows what was actually written.
class RawDirectory {
 public:
  // Empty (no entries) when the directory cannot be read.
  RawDirectory(const ByteSource& file, const TiffHeader& header, uint64_t offset);
  // The directory libtiff is positioned on.
  RawDirectory(const ByteSource& file, TIFF* tif);

  bool Has(uint16_t tag) const { return Find(tag) != nullptr; }
  // Number of values of `tag`; 0 when absent.
  uint64_t Count(uint16_t tag) const;
  // The values of an integer entry (BYTE, SHORT, LONG or LONG8), or empty when it is absent, of
  // another type, has more than `limit` values, or its values lie outside the file.
  std::vector<uint64_t> Integers(uint16_t tag, uint64_t limit) const;
  // The first `count` values of an integer entry that holds at least that many, read as
  // Integers reads them; the values past them need not lie inside the file.
  std::vector<uint64_t> Leading(uint16_t tag, uint64_t count) const;
  // The nearest place after `offset` where the directory or something it points at begins: the
  // directory itself, values stored out of line, a sub-directory. UINT64_MAX when none is.
  uint64_t NextLandmark(uint64_t offset) const;

 private:
  struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint64_t count = 0;
    uint64_t field_offset = 0;  // file offset of the value-or-offset field
  };

  void ReadEntries(uint64_t offset);
  const Entry* Find(uint16_t tag) const;
  std::vector<uint64_t> Values(const Entry& entry, uint64_t count) const;

  const ByteSource& file_;
  TiffHeader header_;
  uint64_t directory_offset_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace halcyra::tiff_layout
