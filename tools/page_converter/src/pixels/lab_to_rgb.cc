/*
 * Converts TIFF CIELab pixels to 8-bit sRGB through lcms2. The constructor builds one lookup table
 * per channel, mapping every possible stored value of the file's Lab flavour and bit depth to
 * lcms2's 16-bit Lab encoding, and sets up a D50 Lab to sRGB transform. Convert gathers each
 * channel through its table into an interleaved buffer, then runs the transform once over all the
 * call's pixels.
 */
#include "pixels/lab_to_rgb.h"

#include <lcms2.h>
#include <tiff.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "convert_error.h"

namespace halcyra::converter {
namespace {

// L*, a* and b* of stored value `value` of channel `channel`.
double Decode(uint16_t photometric, uint16_t bits, int channel, uint32_t value) {
  const double max = bits == 8 ? 255.0 : 65535.0;
  if (photometric == PHOTOMETRIC_ITULAB) {
    static constexpr double kLow[3] = {0.0, -85.0, -75.0};
    static constexpr double kSpan[3] = {100.0, 170.0, 200.0};
    return kLow[channel] + kSpan[channel] * value / max;
  }
  if (photometric == PHOTOMETRIC_ICCLAB) {
    // ICC Lab scales L* over 0..255 at 8 bits and 0..65280 at 16, and centres a* and b* on 128;
    // e.g. 16-bit a* 32768 gives 32768 / 256 - 128 = 0.
    if (channel == 0) return value * 100.0 / (bits == 8 ? 255.0 : 65280.0);
    return bits == 8 ? value - 128.0 : value / 256.0 - 128.0;
  }
  if (channel == 0) return value * 100.0 / max;
  // Plain CIELab stores a* and b* as signed two's complement; e.g. 8-bit 200 is read as -56.
  if (bits == 8) return static_cast<int8_t>(value);
  return static_cast<int16_t>(value) / 256.0;
}

// lcms2's 16-bit Lab: L* 0..100 over 0..65535, a* and b* -128..127 over 0..65535.
uint16_t Encode(int channel, double value) {
  // E.g. L* 50 gives 32767.5, rounded to 32768; a* 0 gives 128 × 257 = 32896; values outside
  // lcms2's range are clamped.
  const double scaled = channel == 0 ? value * 655.35 : (value + 128.0) * 257.0;
  return static_cast<uint16_t>(std::lround(std::clamp(scaled, 0.0, 65535.0)));
}

}  // namespace

LabToRgb::LabToRgb(uint16_t photometric, uint16_t bits) : bits_(bits) {
  // 256 or 65536 entries per channel, so the 16-bit tables take 3 × 128 KB.
  const uint32_t values = bits == 8 ? 256u : 65536u;
  for (int c = 0; c < 3; ++c) {
    lut_[c].resize(values);
    for (uint32_t v = 0; v < values; ++v) lut_[c][v] = Encode(c, Decode(photometric, bits, c, v));
  }
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);  // D50
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  if (lab != nullptr && srgb != nullptr) {
    transform_ =
        cmsCreateTransform(lab, TYPE_Lab_16, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  }
  if (lab != nullptr) cmsCloseProfile(lab);
  if (srgb != nullptr) cmsCloseProfile(srgb);
  // Failure throws, so a constructed object always holds a transform for Convert and the
  // destructor.
  if (transform_ == nullptr) throw ConvertError("cannot set up the Lab to sRGB conversion");
}

LabToRgb::~LabToRgb() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_)); }

void LabToRgb::Convert(const uint8_t* const* planes, bool separate, size_t samples, uint8_t* rgb,
                       size_t pixels) {
  lab_.resize(pixels * 3);
  for (int c = 0; c < 3; ++c) {
    // Interleaved samples: channel c sits c samples into each pixel (2c bytes at 16 bits) and the
    // step is `samples` per pixel; separate planes step by one.
    const uint8_t* in = separate ? planes[c] : planes[0] + (bits_ == 8 ? c : 2 * c);
    const size_t step = separate ? 1 : samples;
    const std::vector<uint16_t>& lut = lut_[c];
    uint16_t* out = lab_.data() + c;
    if (bits_ == 8) {
      for (size_t x = 0; x < pixels; ++x) out[3 * x] = lut[in[x * step]];
    } else {
      for (size_t x = 0; x < pixels; ++x) {
        uint16_t value;
        // 16-bit samples are read in host byte order through memcpy, which also copes with
        // unaligned rows.
        std::memcpy(&value, in + 2 * x * step, 2);
        out[3 * x] = lut[value];
      }
    }
  }
  cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), lab_.data(), rgb,
                 static_cast<cmsUInt32Number>(pixels));
}

}  // namespace halcyra::converter
