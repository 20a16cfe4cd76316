#pragma once

#include <cstdint>

#include "read/page_info.h"
#include "read/row_source.h"
#include "write/row_writer.h"

namespace halcyra::converter {

// Orientations 5..8 swap width and height.
bool Transposes(uint16_t orientation);

// Feeds the page to `sink` as it should be seen, applying the TIFF
// Orientation tag to the pixels. Memory: orientations 1 and 2 stream row by
// row, 3 and 4 read the bands last to first (still one band at a time), and
// the transposing ones (5..8) hold the whole decoded page (8 bits per
// component), refused beyond kMaxTransposedBytes.
void WriteOriented(RowSource& source, const PageInfo& page, RowWriter& sink);

inline constexpr uint64_t kMaxTransposedBytes = uint64_t{1} << 30;

}  // namespace halcyra::converter
