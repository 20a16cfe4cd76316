/*
 * Draws each pixel from the page size and seed alone, so equal arguments always give the same
 * bytes. The constructor precomputes per-channel sine tables for the picture and eight bar
 * heights. Row paints one RGB row by testing fixed fractional boxes in priority order, then falls
 * back to Ink's glyph test. Alpha and Noise answer per pixel for writers that need a fourth sample
 * or extra low bits.
 */
#include "document_page.h"

#include <algorithm>
#include <cmath>

namespace halcyra::bench {
namespace {

constexpr uint32_t kLine = 50;  // text line pitch, pixels (about 12 pt at 300 dpi)
constexpr uint32_t kXHeight = 20;
constexpr uint32_t kAscender = 30;

// Every pseudo-random choice on the page comes from this mix, which keeps pages repeatable for a
// given seed.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

struct Box {
  uint32_t x0, y0, x1, y1;
  bool Holds(uint32_t x, uint32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

}  // namespace

DocumentPage::DocumentPage(uint32_t width, uint32_t height, uint32_t seed)
    : width_(width), height_(height), seed_(seed) {
  for (int c = 0; c < 3; ++c) {
    wave_x_[c].resize(width);
    wave_y_[c].resize(height);
    // The photo's colour sums waves along x, along y and along the diagonal x + y, so the diagonal
    // table needs width + height entries. Amplitudes of at most 50, 45 and 30 around 120 can reach
    // -5 or 245, which Row clamps.
    wave_d_[c].resize(size_t{width} + height);
    for (uint32_t x = 0; x < width; ++x)
      wave_x_[c][x] = static_cast<int16_t>(50 * std::sin(x * (0.011 + 0.004 * c) + seed));
    for (uint32_t y = 0; y < height; ++y)
      wave_y_[c][y] = static_cast<int16_t>(45 * std::sin(y * (0.008 + 0.003 * c) + 2 * c));
    for (size_t d = 0; d < wave_d_[c].size(); ++d)
      wave_d_[c][d] = static_cast<int16_t>(30 * std::sin(d * 0.021 + c));
  }
  // Eight heights in thousandths of the chart height, one per bar.
  for (int i = 0; i < 8; ++i) bar_tops_.push_back(static_cast<uint16_t>(Hash(seed, i, 7) % 1000));
}

uint32_t DocumentPage::Noise(uint32_t x, uint32_t y, int channel) const {
  return Hash(x, y, seed_ * 3 + channel) & 0xff;
}

uint8_t DocumentPage::Alpha(uint32_t x, uint32_t y) const {
  const uint32_t margin = width_ / 40;
  if (x < margin || y < margin || x >= width_ - margin || y >= height_ - margin) return 0;
  // The same box Row paints the photo in, so only the picture is see-through. Opacity ramps from
  // 64 at its left edge towards 255. For width 874 the box spans x 480..803, so x = 642 gives 64 +
  // 191 * 162 / 324 = 159.
  const Box photo{width_ * 55 / 100, height_ * 13 / 100, width_ * 92 / 100, height_ * 40 / 100};
  if (photo.Holds(x, y))
    return static_cast<uint8_t>(64 + 191 * (x - photo.x0) / (photo.x1 - photo.x0));
  return 255;
}

bool DocumentPage::Ink(uint32_t x, uint32_t y) const {
  const uint32_t top = height_ * 45 / 100;
  const uint32_t bottom = height_ * 95 / 100;
  if (y < top || y >= bottom) return false;
  const uint32_t column_width = width_ * 40 / 100;
  const uint32_t left = width_ * 7 / 100;
  const uint32_t gap = width_ * 6 / 100;
  uint32_t cx;
  if (x >= left && x < left + column_width) {
    cx = x - left;
  } else if (x >= left + column_width + gap && x < left + 2 * column_width + gap) {
    cx = x - left - column_width - gap;
  } else {
    return false;
  }
  const uint32_t line = (y - top) / kLine;
  const uint32_t in_line = (y - top) % kLine;
  // Glyphs occupy only rows 12..41 of each 50-row line, so depth runs from 30 at the top down to 1
  // on the row above the baseline.
  if (in_line < kLine - kAscender - 8 || in_line >= kLine - 8) return false;
  const uint32_t depth = kLine - 8 - in_line;  // height above the baseline
  // Glyph cells of 24 px; one in seven is a word space.
  const uint32_t cell = cx / 24;
  const uint32_t gx = cx % 24;
  // The right column adds 99 to the seed so the two columns differ. h decides per cell whether it
  // is a space, whether it is tall, and which strokes it has. The last 6 px of each 24 px cell
  // stay blank.
  const uint32_t h = Hash(line, cell, seed_ + (x >= left + column_width ? 99 : 0));
  if (h % 7 == 0 || gx >= 18) return false;
  const bool tall = (h >> 3) & 1;
  if (depth > (tall ? kAscender : kXHeight)) return false;
  const bool left_stem = gx < 3;
  const bool right_stem = ((h >> 4) & 1) && gx >= 15;
  // The top bar covers depths 18..20, the middle bar 10..12 and the base bar 1..3.
  const bool bar_top = ((h >> 5) & 1) && depth > kXHeight - 3 && depth <= kXHeight;
  const bool bar_mid = ((h >> 6) & 1) && depth > kXHeight / 2 - 1 && depth <= kXHeight / 2 + 2;
  const bool bar_base = ((h >> 7) & 1) && depth <= 3;
  return left_stem || right_stem || bar_top || bar_mid || bar_base;
}

void DocumentPage::Row(uint32_t y, uint8_t* rgb) const {
  const Box header{width_ * 6 / 100, height_ * 4 / 100, width_ * 94 / 100, height_ * 9 / 100};
  const Box photo{width_ * 55 / 100, height_ * 13 / 100, width_ * 92 / 100, height_ * 40 / 100};
  const Box chart{width_ * 8 / 100, height_ * 13 / 100, width_ * 45 / 100, height_ * 40 / 100};
  // The paper tone falls from 248 to 243 down the page. Earlier boxes win, so text never
  // overprints the header, photo or chart.
  const int paper = 248 - static_cast<int>(6 * y / height_);
  for (uint32_t x = 0; x < width_; ++x) {
    int c[3] = {paper + 2, paper, paper - 5};
    if (header.Holds(x, y)) {
      c[0] = 30, c[1] = 50, c[2] = 110;
    } else if (photo.Holds(x, y)) {
      for (int k = 0; k < 3; ++k) c[k] = 120 + wave_x_[k][x] + wave_y_[k][y] + wave_d_[k][x + y];
    } else if (chart.Holds(x, y)) {
      // Sixteen equal slots: odd slots are bars, with slot / 2 picking one of the eight heights. A
      // bar fills from its top to the chart bottom, and other pixels get grid lines every 60 rows.
      const uint32_t slot = (x - chart.x0) * 16 / (chart.x1 - chart.x0);
      const uint32_t bar_top = chart.y0 + (chart.y1 - chart.y0) * bar_tops_[slot / 2] / 1000;
      if (slot % 2 == 1 && y >= bar_top) {
        const int hue = static_cast<int>(slot / 2);
        c[0] = 40 + 25 * hue, c[1] = 160 - 12 * hue, c[2] = 90 + 18 * (hue % 4);
      } else if ((y - chart.y0) % 60 == 0) {
        c[0] = c[1] = c[2] = 180;  // grid line
      }
    } else if (Ink(x, y)) {
      c[0] = c[1] = c[2] = 25;
    }
    // Three bits per channel give offsets of -3..+4.
    const uint32_t noise = Hash(x, y, seed_);
    for (int k = 0; k < 3; ++k) {
      const int value = c[k] + static_cast<int>((noise >> (4 * k)) & 7) - 3;
      rgb[3 * x + k] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    }
  }
}

}  // namespace halcyra::bench
