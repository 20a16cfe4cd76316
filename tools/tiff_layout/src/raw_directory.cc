/*
 * Reads one TIFF directory's entries straight from the file's bytes, apart from libtiff's parsed
 * values, so counts and values that libtiff would trim or reject stay visible. It is built either
 * from a header and an offset, or from a libtiff handle on its current directory. Entries are
 * parsed once in the constructor. Count, Integers, Leading and NextLandmark then read values on
 * demand through the byte source, and every failed read yields an empty result.
 */
#include "tiff_layout/raw_directory.h"

namespace halcyra::tiff_layout {
namespace {

// Only the unsigned integer types are decodable; any other type gives 0, and Values then returns
// nothing.
int TypeSize(uint16_t type) {
  switch (type) {
    case TIFF_BYTE:
      return 1;
    case TIFF_SHORT:
      return 2;
    case TIFF_LONG:
      return 4;
    case TIFF_LONG8:
      return 8;
    default:
      return 0;
  }
}

bool IsDirectoryPointer(uint16_t tag, uint16_t type) {
  return type == TIFF_IFD || type == TIFF_IFD8 || tag == TIFFTAG_EXIFIFD || tag == TIFFTAG_GPSIFD ||
         tag == TIFFTAG_SUBIFD || tag == TIFFTAG_INTEROPERABILITYIFD;
}

// More entries than this in one directory means it is not one.
constexpr uint64_t kMaxEntries = 4096;

}  // namespace

RawDirectory::RawDirectory(const ByteSource& file, const TiffHeader& header, uint64_t offset)
    : file_(file), header_(header) {
  ReadEntries(offset);
}

// The header is rebuilt from the handle's byte order and BigTIFF flag; it is only used to size and
// decode the fields.
RawDirectory::RawDirectory(const ByteSource& file, TIFF* tif) : file_(file) {
  header_.status = TiffHeader::Status::kTiff;
  header_.big_endian = TIFFIsBigEndian(tif) != 0;
  header_.big_tiff = TIFFIsBigTIFF(tif) != 0;
  ReadEntries(TIFFCurrentDirOffset(tif));
}

void RawDirectory::ReadEntries(uint64_t offset) {
  directory_offset_ = offset;
  const int count_size = header_.CountSize();
  const int entry_size = header_.EntrySize();
  uint8_t head[8] = {};
  // An offset of 0, or an unreadable count, leaves the directory with no entries.
  if (offset == 0 || !file_.Read(offset, head, count_size)) return;
  const uint64_t count = DecodeUnsigned(head, count_size, header_.big_endian);
  // More than 4096 entries also leaves the directory with no entries.
  if (count > kMaxEntries) return;
  std::vector<uint8_t> bytes(count * entry_size);
  if (!file_.Read(offset + count_size, bytes.data(), bytes.size())) return;
  // Each entry is a 2-byte tag, a 2-byte type, then the count: 4 bytes in classic TIFF and 8 in
  // BigTIFF. The value or offset field follows.
  const int count_field = header_.big_tiff ? 8 : 4;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* at = bytes.data() + i * entry_size;
    Entry entry;
    entry.tag = static_cast<uint16_t>(DecodeUnsigned(at, 2, header_.big_endian));
    entry.type = static_cast<uint16_t>(DecodeUnsigned(at + 2, 2, header_.big_endian));
    entry.count = DecodeUnsigned(at + 4, count_field, header_.big_endian);
    // For a classic directory at 100, entry 0's value field lies at 100 + 2 + 0 + 4 + 4 = 110.
    entry.field_offset = offset + count_size + i * entry_size + 4 + count_field;
    entries_.push_back(entry);
  }
}

uint64_t RawDirectory::Count(uint16_t tag) const {
  const Entry* entry = Find(tag);
  return entry == nullptr ? 0 : entry->count;
}

std::vector<uint64_t> RawDirectory::Integers(uint16_t tag, uint64_t limit) const {
  const Entry* entry = Find(tag);
  // Returns empty when the tag is missing or holds more values than `limit`.
  if (entry == nullptr || entry->count > limit) return {};
  return Values(*entry, entry->count);
}

std::vector<uint64_t> RawDirectory::Leading(uint16_t tag, uint64_t count) const {
  const Entry* entry = Find(tag);
  // Returns the first `count` values, or empty when fewer are stored.
  if (entry == nullptr || entry->count < count) return {};
  return Values(*entry, count);
}

std::vector<uint64_t> RawDirectory::Values(const Entry& entry, uint64_t count) const {
  const int size = TypeSize(entry.type);
  if (size == 0) return {};
  const int inline_size = header_.OffsetSize();
  uint64_t offset = entry.field_offset;
  // Compared by division: a damaged count may be near 2^64.
  if (entry.count > static_cast<uint64_t>(inline_size / size)) {
    uint8_t field[8] = {};
    if (!file_.Read(offset, field, inline_size)) return {};
    offset = DecodeUnsigned(field, inline_size, header_.big_endian);
  }
  // The division keeps count times size from overflowing before the bounds check.
  if (offset > file_.Size() || count > (file_.Size() - offset) / size) return {};
  const uint64_t total = count * size;
  std::vector<uint8_t> bytes(total);
  if (!file_.Read(offset, bytes.data(), bytes.size())) return {};
  std::vector<uint64_t> values(count);
  for (uint64_t i = 0; i < count; ++i) {
    values[i] = DecodeUnsigned(&bytes[i * size], size, header_.big_endian);
  }
  return values;
}

// Returns the smallest offset past `offset` among the directory's own start, out-of-line values
// and sub-directory pointers, or UINT64_MAX when there is none.
uint64_t RawDirectory::NextLandmark(uint64_t offset) const {
  uint64_t next = UINT64_MAX;
  const auto consider = [&next, offset](uint64_t at) {
    if (at > offset && at < next) next = at;
  };
  consider(directory_offset_);
  for (const Entry& entry : entries_) {
    const uint64_t size = TIFFDataWidth(static_cast<TIFFDataType>(entry.type));
    // Values out of line, or a sub-directory the entry points at.
    const bool points = entry.count == 1 && IsDirectoryPointer(entry.tag, entry.type);
    // Inline values and unknown types are skipped, unless the entry is a single sub-directory
    // pointer.
    if (size == 0 || (entry.count <= header_.OffsetSize() / size && !points)) continue;
    uint8_t field[8] = {};
    if (!file_.Read(entry.field_offset, field, header_.OffsetSize())) continue;
    consider(DecodeUnsigned(field, header_.OffsetSize(), header_.big_endian));
  }
  return next;
}

// Returns the first entry with the tag; any later duplicate is never seen.
const RawDirectory::Entry* RawDirectory::Find(uint16_t tag) const {
  for (const Entry& entry : entries_) {
    if (entry.tag == tag) return &entry;
  }
  return nullptr;
}

}  // namespace halcyra::tiff_layout
