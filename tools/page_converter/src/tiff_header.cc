/*
 * Checks a file's first bytes for a TIFF or BigTIFF header before a full read, and throws
 * ConvertError with a reason that tells a truncated file from one that is not TIFF at all. It also
 * rejects a first-page offset of zero, or one at or past the end of the file.
 */
#include "tiff_header.h"

#include <cstring>

#include "convert_error.h"

namespace halcyra::converter {
namespace {

// Assembles `count` bytes into an integer, most significant first; for little-endian data it
// starts from the last byte, so the bytes 2A 00 read as little-endian give 0x002A = 42.
uint64_t ReadUnsigned(const uint8_t* bytes, int count, bool little_endian) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    const int index = little_endian ? count - 1 - i : i;
    value = (value << 8) | bytes[index];
  }
  return value;
}

}  // namespace

void CheckTiffHeader(const uint8_t* head, size_t head_size, uint64_t file_size) {
  if (file_size == 0) throw ConvertError("empty file");
  const bool little = head_size >= 2 && head[0] == 'I' && head[1] == 'I';
  const bool big = head_size >= 2 && head[0] == 'M' && head[1] == 'M';
  // With fewer than four bytes, a file that already shows a byte-order mark, or has under two
  // bytes, could still be the start of a TIFF, so it is called truncated.
  if (head_size < 4) {
    if (little || big || head_size < 2) throw ConvertError("truncated: too short for a TIFF file");
    throw ConvertError("not a TIFF file");
  }
  if (!little && !big) throw ConvertError("not a TIFF file");
  const uint64_t version = ReadUnsigned(head + 2, 2, little);
  if (version != 42 && version != 43) throw ConvertError("not a TIFF file");
  const bool big_tiff = version == 43;
  // BigTIFF has a 16-byte header with an 8-byte first offset at byte 8; classic TIFF has an 8-byte
  // header with a 4-byte offset at byte 4.
  const size_t header_size = big_tiff ? 16 : 8;
  if (head_size < header_size || file_size < header_size) {
    throw ConvertError("truncated: the file ends inside the TIFF header");
  }
  const uint64_t first_page =
      big_tiff ? ReadUnsigned(head + 8, 8, little) : ReadUnsigned(head + 4, 4, little);
  if (first_page == 0) throw ConvertError("the TIFF file has no pages");
  if (first_page >= file_size) {
    throw ConvertError("truncated: the first page's directory lies past the end of the file");
  }
}

}  // namespace halcyra::converter
