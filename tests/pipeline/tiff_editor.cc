/*
 * Gives tests byte-level read and write access to the directory entries of a TIFF held in memory,
 * so they can build files with damage no normal writer would produce. The constructor settles byte
 * order and classic versus BigTIFF once. The methods that walk directories take their field widths
 * from those two flags: counts of 2 or 8 bytes, entries of 12 or 20, inline fields of 4 or 8. Each
 * lookup walks the chain again through Directories and Find, so nothing is cached and an edit made
 * through Set or SetNext is seen by the next call.
 */
#include "tiff_editor.h"

#include <set>

namespace halcyra::pipeline::testing {

TiffEditor::TiffEditor(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  // Under 16 bytes ok_ stays false, so every directory lookup finds nothing.
  if (bytes_.size() < 16) return;
  if (bytes_[0] == 'M' && bytes_[1] == 'M') {
    // Set before the version is read, because Read decodes in this byte order.
    big_endian_ = true;
  } else if (bytes_[0] != 'I' || bytes_[1] != 'I') {
    return;
  }
  // 42 marks a classic file and 43 a BigTIFF; any other value leaves ok_ false.
  const uint64_t version = Read(2, 2);
  big_tiff_ = version == 43;
  ok_ = version == 42 || version == 43;
}

uint64_t TiffEditor::Read(uint64_t at, int width) const {
  // Out-of-range reads give 0 instead of failing, so a next-directory offset read past the end
  // ends the chain.
  if (at + width > bytes_.size()) return 0;
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    // Bytes are gathered most significant first; for little-endian data that is the last byte,
    // e.g. bytes 2A 00 read as 0x002A = 42.
    const uint64_t byte = bytes_[at + (big_endian_ ? i : width - 1 - i)];
    value = (value << 8) | byte;
  }
  return value;
}

void TiffEditor::Write(uint64_t at, int width, uint64_t value) {
  for (int i = 0; i < width; ++i) {
    bytes_[at + (big_endian_ ? width - 1 - i : i)] = static_cast<uint8_t>(value >> (8 * i));
  }
}

int TiffEditor::TypeWidth(uint16_t type) const {
  switch (type) {
    case 3:
      return 2;  // SHORT
    case 4:
      return 4;  // LONG
    case 16:
      return 8;  // LONG8
    default:
      // Other types report 0, which makes Get and Set refuse the entry, though Count still reports
      // its count.
      return 0;
  }
}

std::vector<uint64_t> TiffEditor::Directories() const {
  std::vector<uint64_t> out;
  if (!ok_) return out;
  std::set<uint64_t> seen;
  uint64_t at = big_tiff_ ? Read(8, 8) : Read(4, 4);
  const int count_width = big_tiff_ ? 8 : 2;
  const int entry_width = big_tiff_ ? 20 : 12;
  // The seen set stops at a directory already visited, so a chain that loops back ends instead of
  // running forever.
  while (at != 0 && at + count_width <= bytes_.size() && seen.insert(at).second) {
    out.push_back(at);
    // Example: a classic directory at 8 with 3 entries has its next offset at 8 + 2 + 3 * 12 = 46.
    const uint64_t next_field = at + count_width + Read(at, count_width) * entry_width;
    at = Read(next_field, big_tiff_ ? 8 : 4);
  }
  return out;
}

std::optional<TiffEditor::Entry> TiffEditor::Find(int dir, uint16_t tag) const {
  const std::vector<uint64_t> dirs = Directories();
  if (dir < 0 || static_cast<size_t>(dir) >= dirs.size()) return std::nullopt;
  const int count_width = big_tiff_ ? 8 : 2;
  const int entry_width = big_tiff_ ? 20 : 12;
  const int inline_width = big_tiff_ ? 8 : 4;
  const uint64_t entries = Read(dirs[dir], count_width);
  for (uint64_t i = 0; i < entries; ++i) {
    const uint64_t at = dirs[dir] + count_width + i * entry_width;
    if (Read(at, 2) != tag) continue;
    Entry entry;
    entry.type = static_cast<uint16_t>(Read(at + 2, 2));
    entry.count = Read(at + 4, big_tiff_ ? 8 : 4);
    const uint64_t field = at + 4 + (big_tiff_ ? 8 : 4);
    const uint64_t width = static_cast<uint64_t>(TypeWidth(entry.type)) * entry.count;
    // Values sit in the entry when type width times count is at most 4 (8 for BigTIFF): a SHORT
    // with count 2 is inline, with count 3 its field holds an offset. An unknown type gives width
    // 0 and counts as inline.
    entry.values = width <= static_cast<uint64_t>(inline_width) ? field : Read(field, inline_width);
    return entry;
  }
  return std::nullopt;
}

uint64_t TiffEditor::Count(int dir, uint16_t tag) const {
  const std::optional<Entry> entry = Find(dir, tag);
  return entry ? entry->count : 0;
}

std::optional<uint64_t> TiffEditor::Get(int dir, uint16_t tag, uint64_t index) const {
  const std::optional<Entry> entry = Find(dir, tag);
  const int width = entry ? TypeWidth(entry->type) : 0;
  if (width == 0 || index >= entry->count) return std::nullopt;
  return Read(entry->values + index * width, width);
}

bool TiffEditor::Set(int dir, uint16_t tag, uint64_t index, uint64_t value) {
  const std::optional<Entry> entry = Find(dir, tag);
  const int width = entry ? TypeWidth(entry->type) : 0;
  if (width == 0 || index >= entry->count) return false;
  // Values too wide for the type are refused, e.g. 70000 in a SHORT, since 70000 >> 16 is 1; the
  // shift is skipped for 8-byte types, where it would be by 64.
  if (width < 8 && value >> (8 * width) != 0) return false;
  const uint64_t at = entry->values + index * width;
  if (at + width > bytes_.size()) return false;
  Write(at, width, value);
  return true;
}

bool TiffEditor::SetNext(int dir, uint64_t offset) {
  const std::vector<uint64_t> dirs = Directories();
  if (dir < 0 || static_cast<size_t>(dir) >= dirs.size()) return false;
  const int count_width = big_tiff_ ? 8 : 2;
  const uint64_t at =
      dirs[dir] + count_width + Read(dirs[dir], count_width) * (big_tiff_ ? 20 : 12);
  if (at + (big_tiff_ ? 8 : 4) > bytes_.size()) return false;
  Write(at, big_tiff_ ? 8 : 4, offset);
  return true;
}

bool TiffEditor::SetCount(int dir, uint16_t tag, uint64_t count) {
  const std::optional<Entry> entry = Find(dir, tag);
  const uint64_t entries =
      dir >= 0 && static_cast<size_t>(dir) < Directories().size() ? Directories()[dir] : 0;
  if (!entry || entries == 0) return false;
  const int count_width = big_tiff_ ? 8 : 2;
  const int entry_width = big_tiff_ ? 20 : 12;
  const int inline_width = big_tiff_ ? 8 : 4;
  const uint64_t field = entries + count_width;
  for (uint64_t i = 0; i < Read(entries, count_width); ++i) {
    const uint64_t at = field + i * entry_width;
    if (Read(at, 2) != tag) continue;
    // Inline values are refused because the count also decides whether Find reads this field as
    // values or as an offset.
    if (entry->values == at + 4 + inline_width) return false;  // held in the entry
    // The count field is as wide as the inline field: 4 bytes in classic files, 8 in BigTIFF.
    Write(at + 4, inline_width, count);
    return true;
  }
  return false;
}

uint64_t TiffEditor::AppendCopy(uint64_t from, uint64_t size) {
  // Written as size > size() - from so that a huge size cannot wrap from + size past the check.
  if (from > bytes_.size() || size > bytes_.size() - from) return 0;
  const uint64_t at = bytes_.size();
  // Copied first: inserting a range of the vector itself may read it after it moved.
  const std::vector<uint8_t> copy(bytes_.begin() + static_cast<ptrdiff_t>(from),
                                  bytes_.begin() + static_cast<ptrdiff_t>(from + size));
  bytes_.insert(bytes_.end(), copy.begin(), copy.end());
  return at;
}

bool TiffEditor::Flip(uint64_t at, uint8_t mask) {
  if (at >= bytes_.size()) return false;
  bytes_[at] ^= mask;
  return true;
}

}  // namespace halcyra::pipeline::testing
