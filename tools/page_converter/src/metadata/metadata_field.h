#pragma once

#include <tiffio.h>

#include <cstdint>
#include <vector>

namespace halcyra::converter {

// One tag as the file gives it, values laid out little-endian in the TIFF
// type's own encoding (rationals as two 32-bit integers).
struct TiffField {
  uint16_t tag = 0;
  uint16_t type = 0;  // TIFF_*
  uint32_t count = 0;
  std::vector<uint8_t> bytes;
};

// Reads `field` of the current directory, however libtiff hands this kind of
// field over, into `out`. False for fields that cannot be copied: offsets to
// other directories, 64-bit integers, values over kMaxFieldBytes.
bool ReadTiffField(TIFF* tif, const TIFFField* field, TiffField* out);

// Larger fields cannot fit in a JPEG segment.
inline constexpr size_t kMaxFieldBytes = 65535;

}  // namespace halcyra::converter
