/*
 * Applies the TIFF Orientation tag while handing rows to a RowWriter. Orientations 1 and 2 stream
 * bands in order, 3 and 4 emit rows last to first, and 5 to 8 buffer the whole decoded page and
 * build each output row from a stored column. RowEmitter adds the left-right mirror for 2 and 3 to
 * the rows it passes on.
 */
#include "pixels/orientation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "convert_error.h"

namespace halcyra::converter {
namespace {

// Orientation 3 is a half turn, so it needs this mirror on top of the bottom-up order that 3 and 4
// share.
bool MirrorsRows(uint16_t orientation) { return orientation == 2 || orientation == 3; }

void Mirror(const uint8_t* in, uint32_t width, int components, uint8_t* out) {
  for (uint32_t x = 0; x < width; ++x) {
    // Pixel x lands at width-1-x, so with width 4 pixels 0..3 go to 3..0; each pixel's components
    // move as one block.
    std::memcpy(out + size_t{width - 1 - x} * components, in + size_t{x} * components, components);
  }
}

class RowEmitter {
 public:
  // The mirror buffer holds one output row and is reused for every row, so the sink must be done
  // with a row before the next Emit.
  RowEmitter(const PageInfo& page, RowWriter& sink)
      : page_(page), sink_(sink), mirrored_(size_t{page.width} * page.out_components) {}

  void Emit(const uint8_t* row) {
    if (MirrorsRows(page_.orientation)) {
      Mirror(row, page_.width, page_.out_components, mirrored_.data());
      row = mirrored_.data();
    }
    sink_.WriteRow(row);
  }

 private:
  const PageInfo& page_;
  RowWriter& sink_;
  std::vector<uint8_t> mirrored_;
};

std::vector<uint8_t> ReadWholePage(RowSource& source, const PageInfo& page) {
  const size_t row_bytes = size_t{page.width} * page.out_components;
  // Checked in 64 bits before allocating: a 30000 x 20000 RGB page is 1.8e9 bytes, over the 2^30
  // limit, and throws.
  if (uint64_t{row_bytes} * page.height > kMaxTransposedBytes) {
    throw ConvertError("page is too large to rotate (" + std::to_string(page.width) + " x " +
                       std::to_string(page.height) + " pixels)");
  }
  std::vector<uint8_t> pixels(row_bytes * page.height);
  size_t y = 0;
  for (uint32_t band = 0; band < source.band_count(); ++band) {
    source.ReadBand(band);
    for (uint32_t row = 0; row < source.band_height(band); ++row, ++y) {
      std::memcpy(&pixels[y * row_bytes], source.Row(row), row_bytes);
    }
  }
  return pixels;
}

// Display row y of a transposed page is stored column y (5, 6) or W-1-y
// (7, 8), read top to bottom (5, 8) or bottom to top (6, 7).
void WriteTransposed(const std::vector<uint8_t>& pixels, const PageInfo& page, RowWriter& sink) {
  const int components = page.out_components;
  const size_t row_bytes = size_t{page.width} * components;
  const bool column_reversed = page.orientation == 7 || page.orientation == 8;
  const bool rows_reversed = page.orientation == 6 || page.orientation == 7;
  std::vector<uint8_t> out(size_t{page.height} * components);
  // The output has page.width rows of page.height pixels each; with width 4, orientation 8 builds
  // row 0 from column 3, read top to bottom.
  for (uint32_t y = 0; y < page.width; ++y) {
    const uint32_t column = column_reversed ? page.width - 1 - y : y;
    for (uint32_t x = 0; x < page.height; ++x) {
      const uint32_t stored_row = rows_reversed ? page.height - 1 - x : x;
      std::memcpy(&out[size_t{x} * components],
                  &pixels[stored_row * row_bytes + size_t{column} * components], components);
    }
    sink.WriteRow(out.data());
  }
}

}  // namespace

bool Transposes(uint16_t orientation) { return orientation >= 5 && orientation <= 8; }

void WriteOriented(RowSource& source, const PageInfo& page, RowWriter& sink) {
  if (Transposes(page.orientation)) {
    WriteTransposed(ReadWholePage(source, page), page, sink);
    return;
  }
  RowEmitter emitter(page, sink);
  const bool bottom_up = page.orientation == 3 || page.orientation == 4;
  if (!bottom_up) {
    for (uint32_t band = 0; band < source.band_count(); ++band) {
      source.ReadBand(band);
      for (uint32_t row = 0; row < source.band_height(band); ++row) emitter.Emit(source.Row(row));
    }
    return;
  }
  // A source that only goes forward cannot revisit bands, so the page is buffered under the same
  // size limit as transposing, then emitted from its last row.
  if (source.sequential_only()) {
    const std::vector<uint8_t> pixels = ReadWholePage(source, page);
    const size_t row_bytes = size_t{page.width} * page.out_components;
    for (uint32_t y = page.height; y-- > 0;) emitter.Emit(&pixels[y * row_bytes]);
    return;
  }
  // Counting down with band-- > 0 stops after band 0 without wrapping the unsigned counter.
  for (uint32_t band = source.band_count(); band-- > 0;) {
    source.ReadBand(band);
    for (uint32_t row = source.band_height(band); row-- > 0;) emitter.Emit(source.Row(row));
  }
}

}  // namespace halcyra::converter
