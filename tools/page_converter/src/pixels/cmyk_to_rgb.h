#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace halcyra::converter {

// CMYK (0 = no ink) to RGB: into sRGB through the page's own CMYK profile when
// it has a usable one, otherwise through the built-in press profile
// (press_profile.h); the naive formula only if neither can be used.
class ColourMemo;

class CmykToRgb {
 public:
  explicit CmykToRgb(const std::vector<uint8_t>& icc_profile);
  ~CmykToRgb();
  CmykToRgb(const CmykToRgb&) = delete;
  CmykToRgb& operator=(const CmykToRgb&) = delete;

  bool uses_profile() const { return transform_ != nullptr; }
  // `cmyk` holds `pixels` pixels of 4 bytes; `rgb` receives 3 bytes each.
  void Convert(const uint8_t* cmyk, uint8_t* rgb, size_t pixels);

 private:
  void* own_transform_ = nullptr;  // cmsHTRANSFORM through the page's own profile
  std::unique_ptr<ColourMemo> own_memo_;
  void* transform_ = nullptr;   // that, or the press profile's, shared by every page
  ColourMemo* memo_ = nullptr;  // the results of `transform_` by colour
};

// Whether `icc_profile` describes the colour space of `components` (1 gray, 3 RGB).
bool ProfileMatches(const std::vector<uint8_t>& icc_profile, int components);

}  // namespace halcyra::converter
