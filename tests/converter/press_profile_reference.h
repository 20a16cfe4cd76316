#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace halcyra::converter::testing {

// The CMYK press profile the converter is built with, read from the system's copy.
std::string PressProfilePath();

// `cmyk` (0 = no ink) into sRGB through that profile, as lcms2 transforms it with the
// perceptual intent. {0, 0, 0} and `ok` false when the profile cannot be opened.
struct PressRgb {
  bool ok = false;
  std::array<uint8_t, 3> rgb{};
};
PressRgb ThroughPressProfile(const std::array<uint8_t, 4>& cmyk);

// A CMYK profile that is deliberately neither the naive formula nor the press profile: cyan ink
// prints red. Whoever converts through it gives red where the others give cyan.
std::vector<uint8_t> OddCmykProfile();

}  // namespace halcyra::converter::testing
