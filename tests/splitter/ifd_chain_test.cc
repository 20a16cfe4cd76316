// The raw walk of the page chain: both byte orders, classic and BigTIFF, and the ways a chain
// goes wrong.
#include "tiff_layout/ifd_chain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace halcyra::tiff_layout {
namespace {

// Serves a byte vector as a ByteSource; Read copies nothing and fails when the requested range
// does not lie wholly inside the bytes.
class MemoryReader : public ByteSource {
 public:
  explicit MemoryReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool Read(uint64_t offset, void* buffer, size_t size) const override {
    // Testing the offset first and then comparing size with the bytes left avoids computing offset
    // + size, which could overflow; with 10 bytes, offset 8 and size 4 fail because 4 > 2.
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    std::memcpy(buffer, bytes_.data() + offset, size);
    return true;
  }
  uint64_t Size() const override { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

// A file of `pages` directories with `entries` (zeroed) entries each, laid out one after the
// other; the entries are never looked at.
struct ChainFile {
  bool big_endian = false;
  bool big_tiff = false;
  std::vector<uint8_t> bytes;
  // The start of each directory in chain order, which is what a correct walk must return.
  std::vector<uint64_t> offsets;
  std::vector<uint64_t> next_at;  // where each directory's next pointer is

  // Builds the header (byte order mark twice, 42 or 43, and for BigTIFF a pointer size of 8 and a
  // zero pad), then each directory as count, zeroed entries and a next pointer, and links the
  // pointers last. Classic little-endian with one page of two entries: the header takes 8 bytes,
  // the directory starts at 8, its next pointer sits at 34 and the file ends at 38.
  ChainFile(bool big_endian_in, bool big_tiff_in, int pages, int entries)
      : big_endian(big_endian_in), big_tiff(big_tiff_in) {
    bytes = {static_cast<uint8_t>(big_endian ? 'M' : 'I'),
             static_cast<uint8_t>(big_endian ? 'M' : 'I')};
    Put(big_tiff ? 43 : 42, 2);
    if (big_tiff) {
      Put(8, 2);
      Put(0, 2);
    }
    // Where the first-directory pointer lies: 4 for classic, 8 for BigTIFF.
    const size_t first_at = bytes.size();
    Put(0, PointerSize());
    const int count_size = big_tiff ? 8 : 2;
    const int entry_size = big_tiff ? 20 : 12;
    for (int page = 0; page < pages; ++page) {
      offsets.push_back(bytes.size());
      Put(static_cast<uint64_t>(entries), count_size);
      bytes.resize(bytes.size() + static_cast<size_t>(entries) * entry_size, 0);
      next_at.push_back(bytes.size());
      Put(0, PointerSize());
    }
    // offsets.front() needs pages to be at least 1.
    SetPointer(first_at, offsets.front());
    // The last directory's next pointer stays 0, which ends the chain.
    for (size_t i = 0; i + 1 < offsets.size(); ++i) SetPointer(next_at[i], offsets[i + 1]);
  }
  int PointerSize() const { return big_tiff ? 8 : 4; }
  void Put(uint64_t value, int size) {
    bytes.resize(bytes.size() + size);
    Write(bytes.size() - size, value, size);
  }
  void Write(size_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
      // Big-endian puts the most significant byte first, so the shift counts down from the top
      // byte.
      const int shift = 8 * (big_endian ? size - 1 - i : i);
      bytes[at + i] = static_cast<uint8_t>(value >> shift);
    }
  }
  void SetPointer(size_t at, uint64_t value) { Write(at, value, PointerSize()); }
  IfdChain Walk() const { return WalkIfdChain(MemoryReader(bytes)); }
};

struct Format {
  bool big_endian;
  bool big_tiff;
};

class ChainFormats : public ::testing::TestWithParam<Format> {};

TEST_P(ChainFormats, FindsEveryDirectoryInOrder) {
  const ChainFile file(GetParam().big_endian, GetParam().big_tiff, 5, 9);
  const IfdChain chain = file.Walk();
  EXPECT_EQ(chain.offsets, file.offsets);
  EXPECT_EQ(chain.break_reason, "");
}

// The last next pointer is turned back to an earlier directory; the walk must stop with every
// directory listed once and give no break reason.
TEST_P(ChainFormats, LoopsEndTheWalkWithEveryPageOnce) {
  for (int target : {0, 1, 3}) {
    ChainFile file(GetParam().big_endian, GetParam().big_tiff, 4, 3);
    file.SetPointer(file.next_at.back(), file.offsets[target]);
    const IfdChain chain = file.Walk();
    EXPECT_EQ(chain.offsets, file.offsets) << "loop back to directory " << target;
    EXPECT_EQ(chain.break_reason, "");
  }
}

// The reason says what is wrong with the offset: past the end, or into the header.
TEST_P(ChainFormats, NextPointerOutsideTheFileOrIntoTheHeaderIsABreak) {
  // The header size quoted in the reason: 8 bytes classic, 16 BigTIFF.
  const std::string header = GetParam().big_tiff ? "16" : "8";
  for (const bool into_header : {false, true}) {
    ChainFile file(GetParam().big_endian, GetParam().big_tiff, 3, 2);
    const uint64_t size = file.bytes.size();
    // Breaking directory 1's next pointer keeps directories 0 and 1 and ends the walk there.
    file.SetPointer(file.next_at[1], into_header ? 4 : size + 100);
    const IfdChain chain = file.Walk();
    EXPECT_EQ(chain.offsets, std::vector<uint64_t>(file.offsets.begin(), file.offsets.begin() + 2));
    EXPECT_EQ(chain.break_reason,
              into_header ? "the directory offset 4 points into the " + header + "-byte file header"
                          : "the directory offset " + std::to_string(size + 100) +
                                " lies outside the file (" + std::to_string(size) + " bytes)");
  }
}

// Directory 1's count is set to the largest its field holds, so its entries would run past the
// file.
TEST_P(ChainFormats, HugeEntryCountKeepsThePageAndEndsTheWalk) {
  ChainFile file(GetParam().big_endian, GetParam().big_tiff, 3, 2);
  file.Write(file.offsets[1], GetParam().big_tiff ? ~uint64_t{0} : 0xFFFF,
             GetParam().big_tiff ? 8 : 2);
  const IfdChain chain = file.Walk();
  EXPECT_EQ(chain.offsets, std::vector<uint64_t>(file.offsets.begin(), file.offsets.begin() + 2));
}

TEST_P(ChainFormats, FirstOffsetOutsideTheFileGivesNothing) {
  ChainFile file(GetParam().big_endian, GetParam().big_tiff, 2, 2);
  // Pointing the first-directory pointer exactly at the file size places it just past the last
  // byte.
  file.SetPointer(GetParam().big_tiff ? 8 : 4, file.bytes.size());
  EXPECT_TRUE(file.Walk().offsets.empty());
}

INSTANTIATE_TEST_SUITE_P(All, ChainFormats,
                         ::testing::Values(Format{false, false}, Format{true, false},
                                           Format{false, true}, Format{true, true}));

TEST(IfdChain, NotATiffGivesNothing) {
  // An empty file, headers cut short, a foreign signature, and a BigTIFF header whose pointer size
  // field reads 4.
  for (std::string text :
       {"", "II", "II*", "GIF89a and more", "II\x2b\x00\x04\x00\x00\x00xxxxxxxx"}) {
    const IfdChain chain =
        WalkIfdChain(MemoryReader(std::vector<uint8_t>(text.begin(), text.end())));
    EXPECT_TRUE(chain.offsets.empty()) << text;
  }
}

TEST(IfdChain, DirectoryCutOffBeforeItsNextPointerIsABreak) {
  // The file ends two bytes into the second directory's next pointer: both directories are still
  // listed, yet the unreadable pointer is reported as a break.
  ChainFile file(false, false, 2, 4);
  file.bytes.resize(file.next_at[1] + 2);
  const IfdChain chain = file.Walk();
  EXPECT_EQ(chain.offsets, file.offsets);
  EXPECT_NE(chain.break_reason, "");
}

}  // namespace
}  // namespace halcyra::tiff_layout
