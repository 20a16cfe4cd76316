/*
 * Reads the entries of libtiff's current directory straight from the file bytes, through libtiff's
 * seek and read callbacks. The constructor decodes each entry's tag, type, count and the file
 * position of its value field. It uses the file's byte order and either the classic or the BigTIFF
 * sizes. Integers later follows that field, inline or as an offset, and reads the values on
 * demand.
 */
#include "raw_directory.h"

#include <cstdio>

namespace halcyra::converter {
namespace {

// These are the byte widths of the integer types that Integers accepts; returning 0 rejects every
// other type.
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

// More entries than this in one directory means it is not one.
constexpr uint64_t kMaxEntries = 4096;

}  // namespace

RawDirectory::RawDirectory(TIFF* tif) : tif_(tif), big_(TIFFIsBigTIFF(tif) != 0) {
  const uint64_t directory = TIFFCurrentDirOffset(tif);
  const int count_size = big_ ? 8 : 2;
  // Classic TIFF has a 2-byte count and 12-byte entries (tag, type, 4-byte count, 4-byte field).
  // BigTIFF has an 8-byte count and 20-byte entries with an 8-byte count and field.
  const int entry_size = big_ ? 20 : 12;
  uint8_t head[8] = {};
  if (directory == 0 || !ReadAt(directory, head, count_size)) return;
  const uint64_t count = Unsigned(head, count_size);
  // Any failure leaves entries_ empty. The cap also limits the buffer below to 4096 x 20 bytes.
  if (count > kMaxEntries) return;
  std::vector<uint8_t> bytes(count * entry_size);
  if (!ReadAt(directory + count_size, bytes.data(), bytes.size())) return;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* at = bytes.data() + i * entry_size;
    Entry entry;
    entry.tag = static_cast<uint16_t>(Unsigned(at, 2));
    entry.type = static_cast<uint16_t>(Unsigned(at + 2, 2));
    entry.count = Unsigned(at + 4, big_ ? 8 : 4);
    entry.field_offset = directory + count_size + i * entry_size + (big_ ? 12 : 8);
    entries_.push_back(entry);
  }
}

uint64_t RawDirectory::Count(uint16_t tag) const {
  const Entry* entry = Find(tag);
  return entry == nullptr ? 0 : entry->count;
}

std::vector<uint64_t> RawDirectory::Integers(uint16_t tag, uint64_t limit) const {
  const Entry* entry = Find(tag);
  if (entry == nullptr || entry->count > limit) return {};
  const int size = TypeSize(entry->type);
  if (size == 0) return {};
  const uint64_t total = entry->count * size;
  const uint64_t inline_size = big_ ? 8 : 4;
  uint64_t offset = entry->field_offset;
  // Values wider than the field are stored elsewhere, and the field holds their offset. In classic
  // TIFF, 2 SHORTs (4 bytes) are inline and 3 SHORTs (6 bytes) are not.
  if (total > inline_size) {
    uint8_t field[8] = {};
    if (!ReadAt(offset, field, inline_size)) return {};
    offset = Unsigned(field, static_cast<int>(inline_size));
  }
  std::vector<uint8_t> bytes(total);
  if (!ReadAt(offset, bytes.data(), bytes.size())) return {};
  std::vector<uint64_t> values(entry->count);
  for (uint64_t i = 0; i < entry->count; ++i) values[i] = Unsigned(&bytes[i * size], size);
  return values;
}

const RawDirectory::Entry* RawDirectory::Find(uint16_t tag) const {
  for (const Entry& entry : entries_) {
    // The first entry with the tag wins; a later duplicate is never returned.
    if (entry.tag == tag) return &entry;
  }
  return nullptr;
}

bool RawDirectory::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  return ReadFileBytes(tif_, offset, buffer, size);
}

uint64_t RawDirectory::Unsigned(const uint8_t* bytes, int size) const {
  // TIFFIsBigEndian says how the file is stored.
  const bool big_endian = TIFFIsBigEndian(tif_) != 0;
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) {
    // Bytes 01 02 give 0x0102 in a big-endian file and 0x0201 in a little-endian one.
    const int shift = 8 * (big_endian ? size - 1 - i : i);
    value |= uint64_t{bytes[i]} << shift;
  }
  return value;
}

bool ReadFileBytes(TIFF* tif, uint64_t offset, void* buffer, size_t size) {
  thandle_t handle = TIFFClientdata(tif);
  // A seek that lands elsewhere and a short read both count as failure.
  if (TIFFGetSeekProc(tif)(handle, offset, SEEK_SET) != offset) return false;
  return TIFFGetReadProc(tif)(handle, buffer, static_cast<tmsize_t>(size)) ==
         static_cast<tmsize_t>(size);
}

}  // namespace halcyra::converter
