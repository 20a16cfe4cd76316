// The raw directory reader on hand-made directories: both byte orders, classic and BigTIFF,
// each integer entry width, values inline and elsewhere, and values that lie outside the file.
#include "tiff_layout/raw_directory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace halcyra::tiff_layout {
namespace {

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool Read(uint64_t offset, void* buffer, size_t size) const override {
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    std::memcpy(buffer, bytes_.data() + offset, size);
    return true;
  }
  uint64_t Size() const override { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

int TypeSize(uint16_t type) {
  return type == TIFF_BYTE ? 1 : type == TIFF_SHORT ? 2 : type == TIFF_LONG ? 4 : 8;
}

// A file holding one directory with one entry, `tag` of `type` with `values`; values that do
// not fit the entry follow the directory.
struct OneEntryFile {
  std::vector<uint8_t> bytes;
  TiffHeader header;

  OneEntryFile(bool big_endian, bool big_tiff, uint16_t tag, uint16_t type,
               const std::vector<uint64_t>& values) {
    header.status = TiffHeader::Status::kTiff;
    header.big_endian = big_endian;
    header.big_tiff = big_tiff;
    header.first_directory = header.HeaderSize();
    bytes.assign(header.HeaderSize(), 0);
    Append(header.CountSize(), 1);
    Append(2, tag);
    Append(2, type);
    Append(header.OffsetSize(), values.size());
    const size_t field = bytes.size();
    Append(header.OffsetSize(), 0);
    Append(header.OffsetSize(), 0);  // no next directory
    const size_t end = bytes.size();
    for (uint64_t v : values) Append(TypeSize(type), v);
    const size_t size = bytes.size() - end;
    if (size <= static_cast<size_t>(header.OffsetSize())) {
      std::copy(bytes.begin() + end, bytes.end(), bytes.begin() + field);
      bytes.resize(end);
    } else {
      Write(field, header.OffsetSize(), end);
    }
  }

  void Append(int size, uint64_t value) {
    bytes.resize(bytes.size() + size);
    Write(bytes.size() - size, size, value);
  }
  void Write(size_t at, int size, uint64_t value) {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (header.big_endian ? size - 1 - i : i);
      bytes[at + i] = static_cast<uint8_t>(value >> shift);
    }
  }
};

TEST(RawDirectory, ReadsEveryIntegerWidthInBothByteOrdersAndForms) {
  const std::vector<uint64_t> one = {200};
  const std::vector<uint64_t> many = {8, 250, 17, 3};
  for (bool big_endian : {false, true}) {
    for (bool big_tiff : {false, true}) {
      for (uint16_t type : {TIFF_BYTE, TIFF_SHORT, TIFF_LONG, TIFF_LONG8}) {
        for (const auto& values : {one, many}) {
          SCOPED_TRACE(std::string(big_endian ? "MM" : "II") + (big_tiff ? " BigTIFF" : "") +
                       " type " + std::to_string(type) + " count " + std::to_string(values.size()));
          std::vector<uint64_t> wide = values;
          if (type >= TIFF_SHORT) wide[0] += 0x100;
          if (type >= TIFF_LONG) wide[0] += 0x1000000;
          if (type == TIFF_LONG8) wide[0] += uint64_t{1} << 40;
          const OneEntryFile file(big_endian, big_tiff, TIFFTAG_STRIPOFFSETS, type, wide);
          const MemorySource source(file.bytes);
          const RawDirectory raw(source, file.header, file.header.first_directory);
          EXPECT_TRUE(raw.Has(TIFFTAG_STRIPOFFSETS));
          EXPECT_FALSE(raw.Has(TIFFTAG_STRIPBYTECOUNTS));
          EXPECT_EQ(raw.Count(TIFFTAG_STRIPOFFSETS), wide.size());
          EXPECT_EQ(raw.Integers(TIFFTAG_STRIPOFFSETS, 16), wide);
          // More values than the caller accepts: none.
          if (wide.size() > 1) {
            EXPECT_TRUE(raw.Integers(TIFFTAG_STRIPOFFSETS, 1).empty());
          }
        }
      }
    }
  }
}

TEST(RawDirectory, ValuesOutsideTheFileOrOfOtherTypesAreNotRead) {
  OneEntryFile file(false, false, TIFFTAG_STRIPOFFSETS, TIFF_LONG, {1, 2, 3});
  // The values' offset (right after the entry count, tag, type and count) pointed past the end.
  const size_t field = 8 + 2 + 2 + 2 + 4;
  for (int i = 0; i < 4; ++i) file.bytes[field + i] = 0xFF;
  const MemorySource past(file.bytes);
  EXPECT_TRUE(RawDirectory(past, file.header, 8).Integers(TIFFTAG_STRIPOFFSETS, 16).empty());

  const OneEntryFile text(false, false, TIFFTAG_STRIPOFFSETS, TIFF_ASCII, {65, 66, 0});
  const MemorySource ascii(text.bytes);
  EXPECT_TRUE(RawDirectory(ascii, text.header, 8).Integers(TIFFTAG_STRIPOFFSETS, 16).empty());

  // A directory cut off by the end of the file has no entries.
  std::vector<uint8_t> cut = OneEntryFile(false, false, 273, TIFF_LONG, {5}).bytes;
  cut.resize(12);
  const MemorySource short_source(cut);
  EXPECT_FALSE(RawDirectory(short_source, file.header, 8).Has(TIFFTAG_STRIPOFFSETS));
}

// An entry whose count is larger than its values (a damaged count, 7175 for 4 strips): the
// values the page needs are still read, as libtiff reads them, though the rest lie outside.
TEST(RawDirectory, LeadingValuesOfAnOversizedEntryAreRead) {
  for (bool big_endian : {false, true}) {
    for (bool big_tiff : {false, true}) {
      SCOPED_TRACE(std::string(big_endian ? "MM" : "II") + (big_tiff ? " BigTIFF" : ""));
      const std::vector<uint64_t> values = {300, 4000, 70000, 12};
      OneEntryFile file(big_endian, big_tiff, TIFFTAG_STRIPBYTECOUNTS,
                        big_tiff ? TIFF_LONG8 : TIFF_LONG, values);
      // The entry's count field: after the entry count, the tag and the type.
      const size_t count_field = file.header.HeaderSize() + file.header.CountSize() + 4;
      file.Write(count_field, file.header.OffsetSize(), 7175);
      const MemorySource source(file.bytes);
      const RawDirectory raw(source, file.header, file.header.first_directory);
      EXPECT_EQ(raw.Count(TIFFTAG_STRIPBYTECOUNTS), 7175u);
      EXPECT_TRUE(raw.Integers(TIFFTAG_STRIPBYTECOUNTS, 1 << 24).empty());
      EXPECT_EQ(raw.Leading(TIFFTAG_STRIPBYTECOUNTS, 4), values);
      EXPECT_EQ(raw.Leading(TIFFTAG_STRIPBYTECOUNTS, 2),
                std::vector<uint64_t>(values.begin(), values.begin() + 2));
      // More than the file holds, or more than the entry has: none.
      EXPECT_TRUE(raw.Leading(TIFFTAG_STRIPBYTECOUNTS, 7000).empty());
      EXPECT_TRUE(raw.Leading(TIFFTAG_STRIPBYTECOUNTS, 7176).empty());
      EXPECT_TRUE(raw.Leading(TIFFTAG_STRIPOFFSETS, 1).empty());
    }
  }
}

// The landmarks after a strip: the directory, then the values it keeps out of line.
TEST(RawDirectory, NextLandmarkIsTheDirectoryOrValuesItPointsAt) {
  const OneEntryFile file(false, false, TIFFTAG_STRIPOFFSETS, TIFF_LONG, {1, 2, 3});
  const MemorySource source(file.bytes);
  const RawDirectory raw(source, file.header, 8);
  const uint64_t values = 8 + 2 + 12 + 4;  // right after the directory
  EXPECT_EQ(raw.NextLandmark(0), 8u);
  EXPECT_EQ(raw.NextLandmark(8), values);
  EXPECT_EQ(raw.NextLandmark(values), UINT64_MAX);
  // Inline values point nowhere.
  const OneEntryFile small(false, false, TIFFTAG_STRIPOFFSETS, TIFF_LONG, {1});
  const MemorySource small_source(small.bytes);
  EXPECT_EQ(RawDirectory(small_source, small.header, 8).NextLandmark(8), UINT64_MAX);
}

}  // namespace
}  // namespace halcyra::tiff_layout
