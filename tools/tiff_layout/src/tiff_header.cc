/*
 * Classifies a file's first bytes as a classic TIFF or BigTIFF header, recording its byte order
 * and first directory offset, or records why it is neither.
 */
#include "tiff_layout/tiff_header.h"

#include "tiff_layout/byte_source.h"

namespace halcyra::tiff_layout {

TiffHeader ParseTiffHeader(const uint8_t* head, size_t size) {
  TiffHeader header;
  if (size < 2) return header;
  if (head[0] == 'I' && head[1] == 'I') {
    header.big_endian = false;
  } else if (head[0] == 'M' && head[1] == 'M') {
    header.big_endian = true;
  } else {
    return header;
  }
  // A valid byte-order mark followed by fewer than four bytes counts as too short, not as
  // not-TIFF.
  if (size < 4) {
    header.status = TiffHeader::Status::kTooShort;
    return header;
  }
  const uint64_t version = DecodeUnsigned(head + 2, 2, header.big_endian);
  if (version != 42 && version != 43) return header;
  header.big_tiff = version == 43;
  // HeaderSize depends on big_tiff, so this check can only come once the version is known: 8 bytes
  // for 42, 16 for 43.
  if (size < header.HeaderSize()) {
    header.status = TiffHeader::Status::kTooShort;
    return header;
  }
  if (header.big_tiff) {
    // BigTIFF stores its offset size, which must be 8, then a reserved zero word, then the 8-byte
    // first offset.
    if (DecodeUnsigned(head + 4, 2, header.big_endian) != 8 ||
        DecodeUnsigned(head + 6, 2, header.big_endian) != 0) {
      header.status = TiffHeader::Status::kBadBigTiff;
      return header;
    }
    header.first_directory = DecodeUnsigned(head + 8, 8, header.big_endian);
  } else {
    header.first_directory = DecodeUnsigned(head + 4, 4, header.big_endian);
  }
  header.status = TiffHeader::Status::kTiff;
  return header;
}

}  // namespace halcyra::tiff_layout
