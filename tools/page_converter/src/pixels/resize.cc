#include "pixels/resize.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halcyra::converter {
namespace {

// libjpeg-turbo's JPEG_MAX_DIMENSION: the most pixels a side it encodes may have.
constexpr uint32_t kLargestSide = 65500;

}  // namespace

ResizePlan PlanResize(uint32_t width, uint32_t height, const Density& density, bool bilevel,
                      const ResizeRequest& request) {
  ResizePlan plan{false, width, height, width, height, bilevel, density};
  if (request.mode == ResizeRequest::Mode::kNone || width == 0 || height == 0) return plan;
  double scale = 1;
  switch (request.mode) {
    case ResizeRequest::Mode::kLongest:
      scale = static_cast<double>(request.longest) / std::max(width, height);
      break;
    case ResizeRequest::Mode::kFit:
      scale = std::min(static_cast<double>(request.width) / width,
                       static_cast<double>(request.height) / height);
      break;
    case ResizeRequest::Mode::kPercent:
      scale = request.percent / 100.0;
      break;
    case ResizeRequest::Mode::kNone:
      break;
  }
  if (!(scale > 0) || (scale > 1 && !request.enlarge)) return plan;
  // Enlarged no further than libjpeg's largest side, the shape kept.
  scale = std::min(scale, static_cast<double>(kLargestSide) / std::max(width, height));
  const auto side = [&](uint32_t length) {
    const double scaled = std::round(length * scale);
    return static_cast<uint32_t>(std::clamp(scaled, 1.0, static_cast<double>(kLargestSide)));
  };
  plan.out_width = side(width);
  plan.out_height = side(height);
  if (plan.out_width == width && plan.out_height == height) return plan;
  plan.active = true;
  // Aspect-only densities state no size to keep.
  if (density.unit != 0) {
    const double sx = static_cast<double>(plan.out_width) / width;
    const double sy = static_cast<double>(plan.out_height) / height;
    plan.density.exact_x = density.exact_x * sx;
    plan.density.exact_y = density.exact_y * sy;
    const auto dots = [](double value) {
      return static_cast<uint16_t>(std::clamp(std::round(value), 1.0, 65535.0));
    };
    plan.density.x = dots(density.x * sx);
    plan.density.y = dots(density.y * sy);
  }
  return plan;
}

namespace {

struct Tap {
  uint32_t index;
  float weight;
};
using Taps = std::vector<std::vector<Tap>>;

double Sinc(double x) {
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// The taps of each of `out` pixels over `in` source pixels, output pixel `i` centred on source
// position (i + 0.5) * step - 0.5 (the edges of both line up). Lanczos-3 widened by the step when
// it shrinks, or the area each output pixel covers. Taps past an edge repeat the edge pixel.
Taps MakeTaps(uint32_t in, uint32_t out, double step, bool area) {
  Taps taps(out);
  const double widen = std::max(1.0, step);
  const double support = area ? 0.5 * std::max(step, 1.0) : 3.0 * widen;
  for (uint32_t i = 0; i < out; ++i) {
    const double centre = (i + 0.5) * step - 0.5;
    std::vector<Tap>& list = taps[i];
    double total = 0;
    const auto first = static_cast<int64_t>(std::floor(centre - support));
    const auto last = static_cast<int64_t>(std::ceil(centre + support));
    for (int64_t j = first; j <= last; ++j) {
      double weight = 0;
      if (area) {
        // Overlap of source pixel j with the output pixel's footprint [centre - half, + half].
        const double low = std::max(static_cast<double>(j) - 0.5, centre - support);
        const double high = std::min(static_cast<double>(j) + 0.5, centre + support);
        weight = std::max(0.0, high - low);
      } else {
        const double x = (static_cast<double>(j) - centre) / widen;
        if (std::abs(x) < 3) weight = Sinc(x) * Sinc(x / 3);
      }
      if (weight == 0) continue;
      const auto index = static_cast<uint32_t>(std::clamp<int64_t>(j, 0, int64_t{in} - 1));
      if (!list.empty() && list.back().index == index) {
        list.back().weight += static_cast<float>(weight);
      } else {
        list.push_back({index, static_cast<float>(weight)});
      }
      total += weight;
    }
    for (Tap& tap : list) tap.weight = static_cast<float>(tap.weight / total);
  }
  return taps;
}

uint8_t ToByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

}  // namespace

class ResizeWriter::Stage : public RowWriter {};

namespace {

// Averages blocks of kx x ky pixels (the last ones in a row or column may be smaller).
class BoxShrink : public ResizeWriter::Stage {
 public:
  BoxShrink(uint32_t width, uint32_t height, uint32_t kx, uint32_t ky, int components,
            RowWriter& sink)
      : width_(width),
        height_(height),
        kx_(kx),
        ky_(ky),
        c_(static_cast<size_t>(components)),
        out_width_((width + kx - 1) / kx),
        sink_(sink),
        sums_(size_t{width} * c_),
        out_(out_width_ * c_) {}

  void WriteRow(const uint8_t* row) override {
    // Down first, a whole row at once; across once per block of rows.
    uint32_t* sums = sums_.data();
    for (size_t x = 0; x < sums_.size(); ++x) sums[x] += row[x];
    ++rows_;
    if (++in_block_ < ky_ && rows_ < height_) return;
    for (uint32_t m = 0; m < out_width_; ++m) {
      const uint32_t begin = m * kx_;
      const uint32_t end = std::min(width_, begin + kx_);
      const uint32_t count = (end - begin) * in_block_;
      for (size_t k = 0; k < c_; ++k) {
        uint32_t sum = 0;
        for (uint32_t x = begin; x < end; ++x) sum += sums[x * c_ + k];
        out_[m * c_ + k] = static_cast<uint8_t>((sum + count / 2) / count);
      }
    }
    std::fill(sums_.begin(), sums_.end(), 0u);
    in_block_ = 0;
    sink_.WriteRow(out_.data());
  }

 private:
  uint32_t width_, height_, kx_, ky_;
  size_t c_;
  uint32_t out_width_;
  RowWriter& sink_;
  std::vector<uint32_t> sums_;  // the block's rows summed down, the page's whole width
  std::vector<uint8_t> out_;
  uint32_t in_block_ = 0;
  uint32_t rows_ = 0;
};

// GCC's and Clang's vector of four floats (SSE on x86-64).
typedef float Float4 __attribute__((vector_size(16)));

// Taps of every output pixel in one array: pixel i's are [first[i], first[i + 1]).
struct FlatTaps {
  std::vector<Tap> taps;
  std::vector<size_t> first;
};
FlatTaps Flatten(const Taps& taps) {
  FlatTaps flat;
  flat.first.reserve(taps.size() + 1);
  for (const std::vector<Tap>& list : taps) {
    flat.first.push_back(flat.taps.size());
    flat.taps.insert(flat.taps.end(), list.begin(), list.end());
  }
  flat.first.push_back(flat.taps.size());
  return flat;
}

// A separable filter, down the page first: the last rows that arrived wait in a short ring; an
// output row is summed from them as soon as its last row has come, then filtered across.
class Resample : public ResizeWriter::Stage {
 public:
  Resample(uint32_t in_width, uint32_t in_height, uint32_t out_width, uint32_t out_height,
           double step_x, double step_y, bool area, int components, RowWriter& sink)
      : c_(static_cast<size_t>(components)),
        row_bytes_(size_t{in_width} * c_),
        out_height_(out_height),
        sink_(sink),
        across_(Flatten(MakeTaps(in_width, out_width, step_x, area))),
        down_(Flatten(MakeTaps(in_height, out_height, step_y, area))),
        sum_(row_bytes_),
        wide_(c_ == 3 ? in_width : 0),
        out_(size_t{out_width} * c_) {
    // The ring holds the most rows one output row spans (its taps are in rising order).
    size_t span = 1;
    for (uint32_t i = 0; i < out_height; ++i) {
      const size_t first = down_.first[i], end = down_.first[i + 1];
      if (end > first) {
        span = std::max<size_t>(span, down_.taps[end - 1].index - down_.taps[first].index + 1);
      }
    }
    ring_rows_ = span;
    ring_.resize(ring_rows_ * row_bytes_);
  }

  void WriteRow(const uint8_t* row) override {
    std::copy(row, row + row_bytes_, ring_.data() + (current_ % ring_rows_) * row_bytes_);
    while (next_out_ < out_height_) {
      const size_t first = down_.first[next_out_], end = down_.first[next_out_ + 1];
      if (end > first && down_.taps[end - 1].index > current_) break;
      Down(first, end);
      Across();
      sink_.WriteRow(out_.data());
      ++next_out_;
    }
    ++current_;
  }

 private:
  void Down(size_t first, size_t end) {
    float* sum = sum_.data();
    const size_t n = row_bytes_;
    std::fill(sum, sum + n, 0.0f);
    for (size_t t = first; t < end; ++t) {
      const uint8_t* in = ring_.data() + (down_.taps[t].index % ring_rows_) * row_bytes_;
      const float w = down_.taps[t].weight;
      for (size_t x = 0; x < n; ++x) sum[x] += w * static_cast<float>(in[x]);
    }
  }

  void Across() {
    const float* row = sum_.data();
    const size_t out_width = across_.first.size() - 1;
    const Tap* taps = across_.taps.data();
    if (c_ == 1) {
      for (size_t x = 0; x < out_width; ++x) {
        float sum = 0;
        for (size_t t = across_.first[x]; t < across_.first[x + 1]; ++t) {
          sum += taps[t].weight * row[taps[t].index];
        }
        out_[x] = ToByte(sum);
      }
      return;
    }
    // Colour pixels as four floats each: one vector operation per tap.
    for (size_t x = 0; x < wide_.size(); ++x) {
      wide_[x] = Float4{row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 0.0f};
    }
    for (size_t x = 0; x < out_width; ++x) {
      Float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
      for (size_t t = across_.first[x]; t < across_.first[x + 1]; ++t) {
        sum += taps[t].weight * wide_[taps[t].index];
      }
      out_[x * 3] = ToByte(sum[0]);
      out_[x * 3 + 1] = ToByte(sum[1]);
      out_[x * 3 + 2] = ToByte(sum[2]);
    }
  }

  size_t c_;
  size_t row_bytes_;
  uint32_t out_height_;
  RowWriter& sink_;
  FlatTaps across_;
  FlatTaps down_;
  std::vector<uint8_t> ring_;  // the last ring_rows_ input rows, row j at j % ring_rows_
  size_t ring_rows_ = 1;
  std::vector<float> sum_;
  std::vector<Float4> wide_;  // colour rows across: RGB and a lane unused
  std::vector<uint8_t> out_;
  uint32_t current_ = 0;
  uint32_t next_out_ = 0;
};

// Lanczos-3 leaves the part of a big shrink beyond a factor of 2 to a box average, as libvips
// does: the result hardly differs and the filter runs over a fraction of the pixels.
uint32_t BoxFactor(uint32_t in, uint32_t out) {
  return std::max<uint32_t>(1,
                            static_cast<uint32_t>(std::floor(static_cast<double>(in) / out / 2)));
}

}  // namespace

ResizeWriter::ResizeWriter(const ResizePlan& plan, int components, RowWriter& sink) {
  if (plan.area_average) {
    stages_.push_back(std::make_unique<Resample>(
        plan.in_width, plan.in_height, plan.out_width, plan.out_height,
        static_cast<double>(plan.in_width) / plan.out_width,
        static_cast<double>(plan.in_height) / plan.out_height, true, components, sink));
    return;
  }
  const uint32_t kx = BoxFactor(plan.in_width, plan.out_width);
  const uint32_t ky = BoxFactor(plan.in_height, plan.out_height);
  const uint32_t mid_width = (plan.in_width + kx - 1) / kx;
  const uint32_t mid_height = (plan.in_height + ky - 1) / ky;
  // Steps in the shrunk page's pixels, from the original's geometry: the two stages line up.
  auto filter = std::make_unique<Resample>(
      mid_width, mid_height, plan.out_width, plan.out_height,
      static_cast<double>(plan.in_width) / kx / plan.out_width,
      static_cast<double>(plan.in_height) / ky / plan.out_height, false, components, sink);
  RowWriter& into = *filter;
  stages_.push_back(std::move(filter));
  if (kx > 1 || ky > 1) {
    stages_.push_back(
        std::make_unique<BoxShrink>(plan.in_width, plan.in_height, kx, ky, components, into));
  }
}

ResizeWriter::~ResizeWriter() = default;

void ResizeWriter::WriteRow(const uint8_t* row) { stages_.back()->WriteRow(row); }

}  // namespace halcyra::converter
