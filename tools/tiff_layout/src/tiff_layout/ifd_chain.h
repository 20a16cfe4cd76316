#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tiff_layout/byte_source.h"

namespace halcyra::tiff_layout {

// The top-level directories of a TIFF file, found from the raw bytes.
struct IfdChain {
  std::vector<uint64_t> offsets;  // in chain order, each once
  // Set when the chain goes on past the last offset but its next pointer leads outside the
  // file: pages may have been lost. A loop back to a known directory is not a break.
  std::string break_reason;
};

// Walks the chain from the header: for each directory the entry count, then (past the entries)
// the next-directory offset. Classic TIFF and BigTIFF, either byte order. A directory whose
// entries run past the end of the file is kept (reading it will fail) and ends the walk; so do
// loops. Returns no offsets when the header is not a TIFF header or its first offset is bad.
IfdChain WalkIfdChain(const ByteSource& file);

}  // namespace halcyra::tiff_layout
