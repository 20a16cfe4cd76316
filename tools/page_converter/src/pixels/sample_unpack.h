#pragma once

#include <cstddef>
#include <cstdint>

namespace halcyra::converter {

// How samples are stored, and for floating point and 32-bit integers the
// range mapped onto 0..255.
struct SampleLayout {
  uint16_t bits = 8;
  uint16_t format = 1;  // SAMPLEFORMAT_*
  double low = 0.0;
  double high = 1.0;
};

// Which samples of a row to take: indices first, first + step, ...
struct SamplePick {
  size_t first = 0;
  size_t step = 1;
};

// Scales `count` samples of a row to 8 bits (rounded), writing every
// `stride`-th byte of `out`. 8-bit samples are taken as they are stored,
// signed or not; signed samples of other widths up to 16 bits are shifted by
// half their range, so that the most negative value becomes 0 and 0 mid-gray;
// 32-bit integers (signed ones read as signed) and floats are scaled from
// [low, high].
void UnpackTo8(const SampleLayout& layout, const uint8_t* row, size_t count, uint8_t* out,
               size_t stride, SamplePick pick = {});

// Raw unsigned values (palette indices) of up to 16 bits.
void UnpackIndices(const uint8_t* row, uint16_t bits, size_t count, uint16_t* out);

// Widens the running [low, high] by the finite floating-point samples of a row.
void WidenFloatRange(const uint8_t* row, uint16_t bits, size_t count, double* low, double* high);

// The same for floats or 32-bit integers, as `layout` says.
void WidenRange(const SampleLayout& layout, const uint8_t* row, size_t count, double* low,
                double* high);

}  // namespace halcyra::converter
