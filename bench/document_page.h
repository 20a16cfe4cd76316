#pragma once

#include <cstdint>
#include <vector>

namespace halcyra::bench {

// A synthetic office page drawn row by row (so a huge page needs no more
// memory than a row): paper tone, header band, photo-like picture, bar chart,
// two columns of glyph strokes, light sensor noise. Glyphs keep their pixel
// size whatever the page size, so small pages compress like full ones.
class DocumentPage {
 public:
  DocumentPage(uint32_t width, uint32_t height, uint32_t seed);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  void Row(uint32_t y, uint8_t* rgb) const;
  // Deterministic per-pixel noise, 0..255.
  uint32_t Noise(uint32_t x, uint32_t y, int channel) const;
  // Opacity for the alpha variant: a see-through picture and a clear margin.
  uint8_t Alpha(uint32_t x, uint32_t y) const;

 private:
  bool Ink(uint32_t x, uint32_t y) const;

  uint32_t width_;
  uint32_t height_;
  uint32_t seed_;
  std::vector<int16_t> wave_x_[3];
  std::vector<int16_t> wave_y_[3];
  std::vector<int16_t> wave_d_[3];
  std::vector<uint16_t> bar_tops_;
};

}  // namespace halcyra::bench
