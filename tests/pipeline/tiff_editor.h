#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace halcyra::pipeline::testing {

// Edits directory entries of a TIFF in place, in either byte order, classic or BigTIFF: for
// damage libtiff would never write. Directories are counted along the chain from 0.
class TiffEditor {
 public:
  explicit TiffEditor(std::vector<uint8_t> bytes);

  bool ok() const { return ok_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Directory offsets along the chain (stops at a loop or an offset outside the file).
  std::vector<uint64_t> Directories() const;

  // Number of values of `tag` in directory `dir` (0 when absent).
  uint64_t Count(int dir, uint16_t tag) const;
  std::optional<uint64_t> Get(int dir, uint16_t tag, uint64_t index = 0) const;
  // Sets value `index` of a SHORT, LONG or LONG8 entry (false when absent or too large).
  bool Set(int dir, uint16_t tag, uint64_t index, uint64_t value);
  // Points the next-directory field of `dir` at `offset`.
  bool SetNext(int dir, uint64_t offset);
  // Sets the count of `tag`'s entry alone, its values staying where they are (false when absent
  // or when its values are held in the entry).
  bool SetCount(int dir, uint16_t tag, uint64_t count);
  // Appends a copy of `size` bytes from `from` to the end of the file; returns where it begins
  // (0 when they are not all in the file).
  uint64_t AppendCopy(uint64_t from, uint64_t size);
  // Inverts the bits of `mask` in the byte at `at` (false when outside the file).
  bool Flip(uint64_t at, uint8_t mask = 0xFF);
  // The file's size.
  uint64_t size() const { return bytes_.size(); }

 private:
  struct Entry {
    uint16_t type = 0;
    uint64_t count = 0;
    uint64_t values = 0;  // where the values are
  };
  std::optional<Entry> Find(int dir, uint16_t tag) const;
  uint64_t Read(uint64_t at, int width) const;
  void Write(uint64_t at, int width, uint64_t value);
  int TypeWidth(uint16_t type) const;

  std::vector<uint8_t> bytes_;
  bool ok_ = false;
  bool big_endian_ = false;
  bool big_tiff_ = false;
};

}  // namespace halcyra::pipeline::testing
