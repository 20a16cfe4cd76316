/*
 * Turns one stored row of TIFF samples into 8-bit values or raw palette indices, and gathers the
 * range that floats and 32-bit integers are scaled from. UnpackTo8 chooses a loader by format and
 * width. Floats and 32-bit integers go through UnpackRanged, which maps [low, high] onto 0..255.
 * 8-bit, 16-bit and narrower widths are rescaled with fixed integer arithmetic. WidenRange reads
 * rows the same way, so a caller can fill the layout's low and high before unpacking.
 */
#include "pixels/sample_unpack.h"

#include <tiff.h>

#include <cmath>
#include <cstring>

namespace halcyra::converter {
namespace {

template <typename T>
T Load(const uint8_t* row, size_t index) {
  // memcpy reads the value at any alignment without breaking aliasing rules, in the machine's byte
  // order.
  T value;
  std::memcpy(&value, row + index * sizeof(T), sizeof(T));
  return value;
}

// IEEE half precision has 1 sign bit, 5 exponent bits biased by 15 and 10 mantissa bits. Exponent
// 0 is subnormal (mantissa x 2^-24), and 31 is infinity or NaN. Otherwise the hidden bit is added:
// 0x3C00 has exponent 15 and mantissa 0, giving 1024 x 2^-10 = 1.0.
float HalfToFloat(uint16_t half) {
  const int sign = half >> 15;
  const int exponent = (half >> 10) & 0x1f;
  const int mantissa = half & 0x3ff;
  float value;
  if (exponent == 0) {
    value = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    value = mantissa != 0 ? NAN : INFINITY;
  } else {
    value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
  }
  return sign != 0 ? -value : value;
}

double LoadFloat(const uint8_t* row, uint16_t bits, size_t index) {
  if (bits == 16) return HalfToFloat(Load<uint16_t>(row, index));
  if (bits == 32) return Load<float>(row, index);
  return Load<double>(row, index);
}

uint32_t LoadBits(const uint8_t* row, uint16_t bits, size_t index) {
  // Samples are packed most significant bit first across byte boundaries: with 4 bits, index 3
  // starts at bit 12, the low nibble of byte 1.
  const size_t first_bit = index * bits;
  uint32_t value = 0;
  for (uint16_t i = 0; i < bits; ++i) {
    const size_t bit = first_bit + i;
    value = (value << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1u);
  }
  return value;
}

double LoadInt32(const uint8_t* row, bool is_signed, size_t index) {
  if (is_signed) return Load<int32_t>(row, index);
  return Load<uint32_t>(row, index);
}

template <typename LoadFn>
void UnpackRanged(const SampleLayout& layout, LoadFn load, size_t count, uint8_t* out,
                  size_t stride, SamplePick pick) {
  const double span = layout.high - layout.low;
  // An empty or reversed range makes scale 0, so every sample, infinite and NaN ones included,
  // comes out 0. With [0, 1], a sample of 0.5 gives 127.5 and rounds to 128.
  const double scale = span > 0 ? 255.0 / span : 0.0;
  for (size_t i = 0; i < count; ++i) {
    double scaled = (load(pick.first + i * pick.step) - layout.low) * scale;
    if (!(scaled >= 0.0)) scaled = 0.0;  // also NaN
    if (scaled > 255.0) scaled = 255.0;
    out[i * stride] = static_cast<uint8_t>(scaled + 0.5);
  }
}

}  // namespace

void UnpackTo8(const SampleLayout& layout, const uint8_t* row, size_t count, uint8_t* out,
               size_t stride, SamplePick pick) {
  if (layout.format == SAMPLEFORMAT_IEEEFP) {
    const auto load = [&](size_t index) { return LoadFloat(row, layout.bits, index); };
    return UnpackRanged(layout, load, count, out, stride, pick);
  }
  const size_t first = pick.first;
  const size_t step = pick.step;
  const bool is_signed = layout.format == SAMPLEFORMAT_INT;
  if (layout.bits == 32) {
    const auto load = [&](size_t index) { return LoadInt32(row, is_signed, index); };
    return UnpackRanged(layout, load, count, out, stride, pick);
  }
  switch (layout.bits) {
    case 8:
      // Signed or not, the raw byte: what every common reader shows for 8-bit samples.
      for (size_t i = 0; i < count; ++i) out[i * stride] = row[first + i * step];
      return;
    case 16: {
      // XOR with the top bit shifts two's complement by half the range: -32768 becomes 0 and 0
      // becomes 32768.
      const uint16_t flip = is_signed ? 0x8000 : 0;
      if (stride == 1 && step == 1 && first == 0) {
        // The common case, kept simple enough to vectorize: (v + 128) / 257
        // as a multiply and shift (exact for every 16-bit v).
        for (size_t i = 0; i < count; ++i) {
          const uint32_t value = Load<uint16_t>(row, i) ^ flip;
          // The product stays under 2^32. For v = 65535 it is 65663 x 65281, just under 256 x
          // 2^24, which gives 255.
          out[i] = static_cast<uint8_t>(((value + 128) * 65281u) >> 24);
        }
        return;
      }
      for (size_t i = 0; i < count; ++i) {
        const uint32_t value = Load<uint16_t>(row, first + i * step) ^ flip;
        out[i * stride] = static_cast<uint8_t>((value + 128) / 257);
      }
      return;
    }
    default: {
      const uint32_t max = (1u << layout.bits) - 1;
      // Two's complement plus 2^(bits-1) is the value with its top bit flipped.
      const uint32_t flip = is_signed ? 1u << (layout.bits - 1) : 0;
      for (size_t i = 0; i < count; ++i) {
        const uint32_t value = LoadBits(row, layout.bits, first + i * step) ^ flip;
        // A rounded rescale of 0..max to 0..255: with 4 bits, 7 gives (1785 + 7) / 15 = 119.
        out[i * stride] = static_cast<uint8_t>((value * 255 + max / 2) / max);
      }
    }
  }
}

void UnpackIndices(const uint8_t* row, uint16_t bits, size_t count, uint16_t* out) {
  if (bits == 8) {
    for (size_t i = 0; i < count; ++i) out[i] = row[i];
  } else if (bits == 16) {
    for (size_t i = 0; i < count; ++i) out[i] = Load<uint16_t>(row, i);
  } else {
    // Indices take no pick or stride; each sample fills the next output element.
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(LoadBits(row, bits, i));
  }
}

void WidenFloatRange(const uint8_t* row, uint16_t bits, size_t count, double* low, double* high) {
  for (size_t i = 0; i < count; ++i) {
    const double value = LoadFloat(row, bits, i);
    // NaN and infinities are skipped, so they never move the running range the caller seeded.
    if (!std::isfinite(value)) continue;
    if (value < *low) *low = value;
    if (value > *high) *high = value;
  }
}

void WidenRange(const SampleLayout& layout, const uint8_t* row, size_t count, double* low,
                double* high) {
  if (layout.format == SAMPLEFORMAT_IEEEFP)
    return WidenFloatRange(row, layout.bits, count, low, high);
  const bool is_signed = layout.format == SAMPLEFORMAT_INT;
  for (size_t i = 0; i < count; ++i) {
    // Every non-float sample is read as a 32-bit integer, signed when the format says so.
    const double value = LoadInt32(row, is_signed, i);
    if (value < *low) *low = value;
    if (value > *high) *high = value;
  }
}

}  // namespace halcyra::converter
