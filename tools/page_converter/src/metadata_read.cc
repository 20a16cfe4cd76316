#include "metadata_read.h"

#include <cmath>
#include <cstring>
#include <limits>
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

void Put(std::vector<uint8_t>* out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The closest fraction to `value` (>= 0) whose terms stay within `limit`,
// stopping once it is as close as the value's own precision (`tolerance`,
// relative): libtiff hands rationals over as float or double.
void Fraction(double value, double tolerance, uint64_t limit, uint64_t* num, uint64_t* den) {
  *num = 0;
  *den = 1;
  if (!(value > 0)) return;  // zero, and NaN from a zero denominator
  if (value >= static_cast<double>(limit)) {
    *num = limit;
    return;
  }
  uint64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double x = value;
  for (int i = 0; i < 64; ++i) {
    const double whole = std::floor(x);
    if (whole > static_cast<double>(limit)) break;
    const uint64_t a = static_cast<uint64_t>(whole);
    const uint64_t p = a * p1 + p0;
    const uint64_t q = a * q1 + q0;
    if (p > limit || q > limit) break;
    p0 = p1;
    q0 = q1;
    p1 = p;
    q1 = q;
    if (std::fabs(value - static_cast<double>(p) / static_cast<double>(q)) <= value * tolerance)
      break;
    const double rest = x - whole;
    if (rest <= 0) break;
    x = 1.0 / rest;
  }
  if (q1 == 0) return;
  *num = p1;
  *den = q1;
}

// Whether libtiff keeps values of `type` in `storage` bytes each, the way
// this reader expects. Offsets to other directories and 64-bit integers are
// not copied.
bool StorageMatches(int type, int storage) {
  switch (type) {
    case TIFF_BYTE:
    case TIFF_SBYTE:
    case TIFF_UNDEFINED:
    case TIFF_ASCII:
      return storage == 1;
    case TIFF_SHORT:
    case TIFF_SSHORT:
      return storage == 2;
    case TIFF_LONG:
    case TIFF_SLONG:
    case TIFF_FLOAT:
      return storage == 4;
    case TIFF_DOUBLE:
      return storage == 8;
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
      return storage == 4 || storage == 8;
    default:
      return false;
  }
}

void PutValue(int type, int storage, const uint8_t* src, std::vector<uint8_t>* out) {
  switch (type) {
    case TIFF_SHORT:
    case TIFF_SSHORT: {
      uint16_t v;
      std::memcpy(&v, src, 2);
      Put(out, v, 2);
      return;
    }
    case TIFF_LONG:
    case TIFF_SLONG:
    case TIFF_FLOAT: {
      uint32_t v;
      std::memcpy(&v, src, 4);
      Put(out, v, 4);
      return;
    }
    case TIFF_DOUBLE: {
      uint64_t v;
      std::memcpy(&v, src, 8);
      Put(out, v, 8);
      return;
    }
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL: {
      double v;
      if (storage == 4) {
        float f;
        std::memcpy(&f, src, 4);
        v = f;
      } else {
        std::memcpy(&v, src, 8);
      }
      const bool is_signed = type == TIFF_SRATIONAL;
      const uint64_t limit =
          is_signed ? std::numeric_limits<int32_t>::max() : std::numeric_limits<uint32_t>::max();
      uint64_t num = 0, den = 1;
      Fraction(std::fabs(v), storage == 4 ? 1.2e-7 : 1e-13, limit, &num, &den);
      const int64_t signed_num = v < 0 && is_signed ? -static_cast<int64_t>(num) : num;
      Put(out, static_cast<uint64_t>(signed_num), 4);
      Put(out, den, 4);
      return;
    }
    default:  // one byte each
      out->push_back(*src);
  }
}

// The values of `field` in the current directory, however libtiff hands them
// over for this kind of field.
bool ReadField(TIFF* tif, const TIFFField* field, TiffField* out) {
  const uint32_t tag = TIFFFieldTag(field);
  const int type = TIFFFieldDataType(field);
  const int storage = TIFFFieldSetGetSize(field);
  const int read_count = TIFFFieldReadCount(field);
  if (tag > 0xffff || !StorageMatches(type, storage)) return false;
  const void* data = nullptr;
  uint64_t count = 0;
  uint64_t scalar = 0;
  if (TIFFFieldPassCount(field)) {
    if (read_count == TIFF_VARIABLE2) {
      uint32_t n = 0;
      if (!TIFFGetField(tif, tag, &n, &data)) return false;
      count = n;
    } else {
      uint16_t n = 0;
      if (!TIFFGetField(tif, tag, &n, &data)) return false;
      count = n;
    }
  } else if (type == TIFF_ASCII) {
    const char* text = nullptr;
    if (!TIFFGetField(tif, tag, &text) || text == nullptr) return false;
    data = text;
    count = std::strlen(text) + 1;
  } else if (read_count > 1) {
    if (!TIFFGetField(tif, tag, &data)) return false;
    count = static_cast<uint64_t>(read_count);
  } else if (read_count == 1) {
    // libtiff stores the one value through a pointer of the field's own type.
    if (!TIFFGetField(tif, tag, &scalar)) return false;
    data = &scalar;
    count = 1;
  } else {
    return false;
  }
  const int out_size = type == TIFF_RATIONAL || type == TIFF_SRATIONAL ? 8 : storage;
  if (data == nullptr || count == 0 || count > kMaxFieldBytes / out_size) return false;
  out->tag = static_cast<uint16_t>(tag);
  out->type = static_cast<uint16_t>(type);
  out->count = static_cast<uint32_t>(count);
  out->bytes.reserve(count * out_size);
  const auto* src = static_cast<const uint8_t*>(data);
  for (uint64_t i = 0; i < count; ++i) PutValue(type, storage, src + i * storage, &out->bytes);
  return true;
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
    if (field != nullptr && ReadField(tif, field, &value)) fields.push_back(std::move(value));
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
