#pragma once

#include <array>
#include <cstdint>

namespace halcyra::converter::testing {

// Pages are made of flat 16 x 16 blocks (JPEG reproduces them closely), each
// block one of a few colours whose components are multiples of 85, so that
// 2-, 4-, 8- and 16-bit samples all hold them exactly.
using Rgb = std::array<uint8_t, 3>;

inline constexpr int kBlock = 16;
inline constexpr std::array<Rgb, 8> kColors = {{{255, 255, 255},
                                                {0, 0, 0},
                                                {255, 0, 0},
                                                {0, 170, 85},
                                                {85, 85, 255},
                                                {170, 170, 170},
                                                {255, 170, 0},
                                                {0, 85, 170}}};
inline constexpr std::array<uint8_t, 4> kGrays = {255, 0, 170, 85};
inline constexpr std::array<uint8_t, 6> kAlphas = {255, 0, 128, 255, 64, 255};

// Index of the block that holds pixel (x, y).
inline int BlockIndex(uint32_t x, uint32_t y) {
  return static_cast<int>((x / kBlock + 3 * (y / kBlock)) % 8);
}
inline Rgb ColorAt(uint32_t x, uint32_t y) { return kColors[BlockIndex(x, y)]; }
inline uint8_t GrayAt(uint32_t x, uint32_t y) { return kGrays[BlockIndex(x, y) % 4]; }
inline bool InkAt(uint32_t x, uint32_t y) { return BlockIndex(x, y) % 2 == 1; }  // black block
inline uint8_t AlphaAt(uint32_t x, uint32_t y) { return kAlphas[BlockIndex(x, y) % 6]; }

}  // namespace halcyra::converter::testing
