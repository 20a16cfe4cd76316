/*
 * Turns the parsed header into plain refusals, checked in order: empty file, header kind, header
 * length, then the first directory's offset.
 */
#include "read/tiff_header.h"

#include "convert_error.h"
#include "tiff_layout/tiff_header.h"

namespace halcyra::converter {

void CheckTiffHeader(const uint8_t* head, size_t head_size, uint64_t file_size) {
  using Status = tiff_layout::TiffHeader::Status;
  if (file_size == 0) throw ConvertError("empty file");
  const tiff_layout::TiffHeader header = tiff_layout::ParseTiffHeader(head, head_size);
  switch (header.status) {
    case Status::kTiff:
      break;
    case Status::kTooShort:
      // Fewer than 4 bytes cannot hold even the byte order and version.
      if (head_size < 4) throw ConvertError("truncated: too short for a TIFF file");
      throw ConvertError("truncated: the file ends inside the TIFF header");
    case Status::kNotTiff:
      if (head_size < 2) throw ConvertError("truncated: too short for a TIFF file");
      throw ConvertError("not a TIFF file");
    case Status::kBadBigTiff:
      throw ConvertError("not a TIFF file");
  }
  // The header's size depends on its kind, so the file must reach at least its end.
  if (file_size < header.HeaderSize()) {
    throw ConvertError("truncated: the file ends inside the TIFF header");
  }
  if (header.first_directory == 0) throw ConvertError("the TIFF file has no pages");
  // An offset at or past the end means the first directory was cut off.
  if (header.first_directory >= file_size) {
    throw ConvertError("truncated: the first page's directory lies past the end of the file");
  }
}

}  // namespace halcyra::converter
