#include "pixels/stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halcyra::converter {
namespace {

// Beyond this ratio the resolutions are more likely wrong than a scanner's: the page is written
// as stored rather than stretched out of shape.
constexpr double kMaxRatio = 8.0;

}  // namespace

StretchPlan PlanStretch(uint32_t width, uint32_t height, const Density& density, bool bilevel) {
  StretchPlan plan{StretchPlan::Axis::kNone, width, height, width, height, 0, density};
  const double high = std::max(density.exact_x, density.exact_y);
  const double low = std::min(density.exact_x, density.exact_y);
  // Within 10 % nobody sees the difference; the page stays as stored.
  if (!(low > 0) || high * 10 <= low * 11) return plan;
  const double ratio = high / low;
  if (ratio > kMaxRatio) return plan;
  const bool rows = density.exact_y < density.exact_x;
  const uint64_t side = rows ? height : width;
  const double whole = std::round(ratio);
  uint64_t stretched = 0;
  if (bilevel && std::abs(ratio - whole) <= 0.05 * whole) {
    plan.repeat = static_cast<uint32_t>(whole);
    stretched = side * plan.repeat;
  } else {
    stretched = static_cast<uint64_t>(std::llround(static_cast<double>(side) * ratio));
  }
  // A page JPEG cannot hold stretched is still a page: written as stored.
  if (stretched > kJpegMaxSide) {
    plan.repeat = 0;
    return plan;
  }
  plan.axis = rows ? StretchPlan::Axis::kRows : StretchPlan::Axis::kColumns;
  plan.out_width = rows ? width : static_cast<uint32_t>(stretched);
  plan.out_height = rows ? static_cast<uint32_t>(stretched) : height;
  plan.density.x = plan.density.y = std::max(density.x, density.y);
  plan.density.exact_x = plan.density.exact_y = high;
  return plan;
}

namespace {

// Output pixel `i` of `out` is centred on input position
// (i + 0.5) * in / out - 0.5: the two pages' edges line up.
uint32_t TapFirst(uint64_t i, uint64_t in, uint64_t out, uint32_t* weight) {
  const uint64_t twice_out = 2 * out;
  const uint64_t scaled = (2 * i + 1) * in;
  if (scaled <= out) {
    *weight = 0;
    return 0;
  }
  uint64_t first = (scaled - out) / twice_out;
  uint64_t w = (((scaled - out) % twice_out) * 256 + out) / twice_out;
  if (w == 256) {
    ++first;
    w = 0;
  }
  if (first >= in - 1) {
    *weight = 0;
    return static_cast<uint32_t>(in - 1);
  }
  *weight = static_cast<uint32_t>(w);
  return static_cast<uint32_t>(first);
}

inline uint8_t Blend(uint8_t a, uint8_t b, uint32_t weight) {
  return static_cast<uint8_t>((a * (256 - weight) + b * weight + 128) >> 8);
}

}  // namespace

StretchWriter::StretchWriter(const StretchPlan& plan, int components, RowWriter& sink)
    : plan_(plan), components_(components), sink_(sink), out_(size_t{plan.out_width} * components) {
  if (plan_.axis == StretchPlan::Axis::kColumns && plan_.repeat == 0) {
    column_taps_.resize(plan_.out_width);
    for (uint32_t x = 0; x < plan_.out_width; ++x) {
      Tap& tap = column_taps_[x];
      tap.first = TapFirst(x, plan_.in_width, plan_.out_width, &tap.weight);
    }
  }
  if (plan_.axis == StretchPlan::Axis::kRows && plan_.repeat == 0) {
    previous_.resize(size_t{plan_.in_width} * components);
  }
}

void StretchWriter::WriteRow(const uint8_t* row) {
  if (plan_.axis == StretchPlan::Axis::kColumns) {
    WriteColumns(row);
  } else if (plan_.axis == StretchPlan::Axis::kRows) {
    WriteRows(row);
  } else {
    sink_.WriteRow(row);
  }
}

void StretchWriter::WriteColumns(const uint8_t* row) {
  const size_t c = static_cast<size_t>(components_);
  if (plan_.repeat > 0) {
    uint8_t* out = out_.data();
    for (uint32_t x = 0; x < plan_.in_width; ++x) {
      for (uint32_t r = 0; r < plan_.repeat; ++r, out += c) std::memcpy(out, row + x * c, c);
    }
  } else {
    for (uint32_t x = 0; x < plan_.out_width; ++x) {
      const Tap& tap = column_taps_[x];
      const uint8_t* a = row + tap.first * c;
      const uint8_t* b = tap.weight == 0 ? a : a + c;
      for (size_t k = 0; k < c; ++k) out_[x * c + k] = Blend(a[k], b[k], tap.weight);
    }
  }
  sink_.WriteRow(out_.data());
}

// Rows arrive top to bottom; each output row is written as soon as the
// input rows it blends have arrived (this one, or the one before and this).
void StretchWriter::WriteRows(const uint8_t* row) {
  const uint32_t current = rows_in_++;
  if (plan_.repeat > 0) {
    for (uint32_t r = 0; r < plan_.repeat; ++r) sink_.WriteRow(row);
    return;
  }
  const size_t bytes = previous_.size();
  while (rows_out_ < plan_.out_height) {
    uint32_t weight = 0;
    const uint32_t first = TapFirst(rows_out_, plan_.in_height, plan_.out_height, &weight);
    const uint32_t needed = weight == 0 ? first : first + 1;
    if (needed > current) break;
    if (weight == 0) {
      sink_.WriteRow(row);
    } else {
      for (size_t i = 0; i < bytes; ++i) out_[i] = Blend(previous_[i], row[i], weight);
      sink_.WriteRow(out_.data());
    }
    ++rows_out_;
  }
  std::memcpy(previous_.data(), row, bytes);
}

}  // namespace halcyra::converter
