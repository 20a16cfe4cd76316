#pragma once

#include <cstdint>
#include <vector>

#include "read/page_info.h"
#include "write/row_writer.h"

namespace halcyra::converter {

// How an upright page whose two resolutions differ is stretched so that both
// are equal: almost every viewer ignores the resolution and would show a
// 204 x 98 dpi fax page at half its height.
struct StretchPlan {
  enum class Axis { kNone, kRows, kColumns };
  Axis axis = Axis::kNone;
  uint32_t in_width = 0;  // the upright page as decoded
  uint32_t in_height = 0;
  uint32_t out_width = 0;  // the JPEG
  uint32_t out_height = 0;
  // Each row (or column) written this many times; 0: interpolated.
  uint32_t repeat = 0;
  Density density;  // what the JPEG states
};

// The plan for an upright page of `width` x `height` at `density`. The lower
// resolution is raised to the higher one when they differ by more than 10 %,
// by the ratio of the resolutions as stored (not of the rounded densities);
// a bilevel page whose ratio is within 5 % of a whole number repeats its
// rows or columns (the black and white stays crisp), anything else is
// interpolated linearly. A page whose ratio is beyond 8:1 (no real scanner
// makes one), or that would exceed JPEG's size limit once stretched, is
// written as stored, its densities as they are.
StretchPlan PlanStretch(uint32_t width, uint32_t height, const Density& density, bool bilevel);

// Stretches rows as `plan` says on their way to `sink`. Holds two input rows
// and one output row, never the page.
class StretchWriter : public RowWriter {
 public:
  StretchWriter(const StretchPlan& plan, int components, RowWriter& sink);
  void WriteRow(const uint8_t* row) override;

 private:
  struct Tap {
    uint32_t first = 0;   // source index
    uint32_t weight = 0;  // of the next one, in 1/256
  };

  void WriteColumns(const uint8_t* row);
  void WriteRows(const uint8_t* row);

  StretchPlan plan_;
  int components_;
  RowWriter& sink_;
  std::vector<Tap> column_taps_;
  std::vector<uint8_t> previous_;
  std::vector<uint8_t> out_;
  uint32_t rows_in_ = 0;
  uint32_t rows_out_ = 0;
};

}  // namespace halcyra::converter
