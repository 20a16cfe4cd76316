#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halcyra::splitter {

// The top-level directories of a TIFF file, found from the raw bytes.
struct IfdChain {
  std::vector<uint64_t> offsets;  // in chain order, each once
  // Set when the chain goes on past the last offset but its next pointer leads outside the
  // file: pages may have been lost. A loop back to a known directory is not a break.
  std::string break_reason;
};

// Reads `size` bytes at `offset`; false when they are not all there.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual bool Read(uint64_t offset, void* buffer, size_t size) const = 0;
  virtual uint64_t Size() const = 0;
};

// Walks the chain from the header: for each directory the entry count, then (past the entries)
// the next-directory offset. Classic TIFF and BigTIFF, either byte order. A directory whose
// entries run past the end of the file is kept (reading it will fail) and ends the walk; so do
// loops. Returns no offsets when the header is not a TIFF header or its first offset is bad.
IfdChain WalkIfdChain(const ByteReader& file);

}  // namespace halcyra::splitter
