#include "metadata/metadata_read.h"

#include <cstring>
#include <utility>

namespace halcyra::converter {
namespace {

constexpr uint32_t kDescriptiveTags[] = {
    TIFFTAG_DOCUMENTNAME, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,     TIFFTAG_MODEL,
    TIFFTAG_PAGENAME,     TIFFTAG_SOFTWARE,         TIFFTAG_DATETIME, TIFFTAG_ARTIST,
    TIFFTAG_HOSTCOMPUTER, TIFFTAG_COPYRIGHT,
};

// Offsets inside a maker note point into the original file; the
// interoperability pointer leads to a directory we do not copy.
constexpr uint16_t kMakerNote = 0x927c;
constexpr uint16_t kInteroperabilityIfd = 0xa005;

enum class SubDirectory { kExif, kGps };

// EXIF's own tags are numbered from 0x8000 and GPS's below 0x100; anything
// else in those directories (the page's layout tags, when a damaged offset
// leads back to the page's directory, or metadata kept elsewhere) is not
// copied.
bool Belongs(SubDirectory directory, uint32_t tag) {
  if (directory == SubDirectory::kGps) return tag < 0x100;
  switch (tag) {
    case kMakerNote:
    case kInteroperabilityIfd:
    case TIFFTAG_EXIFIFD:
    case TIFFTAG_GPSIFD:
    case TIFFTAG_ICCPROFILE:
    case TIFFTAG_RICHTIFFIPTC:
    case TIFFTAG_PHOTOSHOP:
      return false;
    default:
      return tag >= 0x8000 && tag <= 0xffff;
  }
}

// Every field of the current (EXIF or GPS) directory that can be copied.
std::vector<TiffField> ReadFields(TIFF* tif, SubDirectory directory) {
  std::vector<TiffField> fields;
  const int count = TIFFGetTagListCount(tif);
  for (int i = 0; i < count; ++i) {
    const uint32_t tag = TIFFGetTagListEntry(tif, i);
    if (!Belongs(directory, tag)) continue;
    const TIFFField* field = TIFFFieldWithTag(tif, tag);
    TiffField value;
    if (field != nullptr && ReadTiffField(tif, field, &value)) fields.push_back(std::move(value));
  }
  return fields;
}

std::vector<uint8_t> ReadBytes(TIFF* tif, uint32_t tag, size_t limit = kMaxPacketBytes) {
  uint32_t count = 0;
  const uint8_t* data = nullptr;
  if (!TIFFGetField(tif, tag, &count, &data) || data == nullptr || count > limit) return {};
  return std::vector<uint8_t>(data, data + count);
}

// libtiff hands the IPTC tag over as bytes, except from a file in the other
// byte order that stored it as 32-bit words: those come swapped to this
// machine's order. IPTC records always start with 0x1c, which tells.
std::vector<uint8_t> ReadIptc(TIFF* tif) {
  const TIFFField* field = TIFFFieldWithTag(tif, TIFFTAG_RICHTIFFIPTC);
  if (field == nullptr || TIFFFieldSetGetSize(field) != 1) return {};
  std::vector<uint8_t> bytes = ReadBytes(tif, TIFFTAG_RICHTIFFIPTC);
  if (TIFFIsByteSwapped(tif) && bytes.size() % 4 == 0 && !bytes.empty() && bytes[0] != 0x1c &&
      bytes[3] == 0x1c) {
    for (size_t i = 0; i < bytes.size(); i += 4) {
      std::swap(bytes[i], bytes[i + 3]);
      std::swap(bytes[i + 1], bytes[i + 2]);
    }
  }
  return bytes;
}

void ReadDescriptive(TIFF* tif, std::vector<TiffField>* fields) {
  for (const uint32_t tag : kDescriptiveTags) {
    const char* text = nullptr;
    if (!TIFFGetField(tif, tag, &text) || text == nullptr || *text == '\0') continue;
    const size_t length = std::strlen(text);
    if (length >= kMaxFieldBytes) continue;
    TiffField field;
    field.tag = static_cast<uint16_t>(tag);
    field.type = TIFF_ASCII;
    field.count = static_cast<uint32_t>(length + 1);
    field.bytes.assign(text, text + length + 1);
    fields->push_back(std::move(field));
  }
}

}  // namespace

PageMetadata ReadPageMetadata(const TiffFile& file) {
  TIFF* tif = file.tif();
  PageMetadata metadata;
  ReadDescriptive(tif, &metadata.image);
  metadata.xmp = ReadBytes(tif, TIFFTAG_XMLPACKET);
  metadata.iptc = ReadIptc(tif);
  metadata.photoshop = ReadBytes(tif, TIFFTAG_PHOTOSHOP, kMaxPhotoshopBytes);
  uint64_t exif_offset = 0;
  uint64_t gps_offset = 0;
  TIFFGetField(tif, TIFFTAG_EXIFIFD, &exif_offset);
  TIFFGetField(tif, TIFFTAG_GPSIFD, &gps_offset);
  if (exif_offset == 0 && gps_offset == 0) return metadata;

  const TiffFile::Messages messages = file.messages();
  const uint64_t page_offset = TIFFCurrentDirOffset(tif);
  if (exif_offset != 0 && TIFFReadEXIFDirectory(tif, exif_offset)) {
    metadata.exif = ReadFields(tif, SubDirectory::kExif);
  }
  if (gps_offset != 0 && TIFFReadGPSDirectory(tif, gps_offset)) {
    metadata.gps = ReadFields(tif, SubDirectory::kGps);
  }
  const bool back = TIFFSetSubDirectory(tif, page_offset) != 0;
  file.RestoreMessages(messages);
  if (!back) file.Fail("cannot read the first page's directory again");
  return metadata;
}

}  // namespace halcyra::converter
