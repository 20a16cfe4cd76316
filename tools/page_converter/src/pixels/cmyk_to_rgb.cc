#include "pixels/cmyk_to_rgb.h"

#include <lcms2.h>

#include "pixels/press_profile.h"

namespace halcyra::converter {
namespace {

cmsHPROFILE OpenProfile(const std::vector<uint8_t>& icc_profile) {
  if (icc_profile.empty()) return nullptr;
  cmsSetLogErrorHandler(nullptr);  // a bad profile is not worth a message
  return cmsOpenProfileFromMem(icc_profile.data(),
                               static_cast<cmsUInt32Number>(icc_profile.size()));
}

// CMYK through `source` (closed here) into sRGB; null when `source` is no usable CMYK profile.
void* CmykTransform(cmsHPROFILE source) {
  if (source == nullptr) return nullptr;
  cmsHTRANSFORM transform = nullptr;
  if (cmsGetColorSpace(source) == cmsSigCmykData) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    transform = cmsCreateTransform(source, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(srgb);
  }
  cmsCloseProfile(source);
  return transform;
}

// The press profile's transform, built on first use and kept for the process: a serving
// converter shows page after page through it, and building it costs as much as a small page.
void* PressTransform() {
  static void* const transform = [] {
    const ProfileBytes press = PressProfile();
    return CmykTransform(
        cmsOpenProfileFromMem(press.data, static_cast<cmsUInt32Number>(press.size)));
  }();
  return transform;
}

}  // namespace

CmykToRgb::CmykToRgb(const std::vector<uint8_t>& icc_profile)
    : own_transform_(CmykTransform(OpenProfile(icc_profile))) {
  // A page without a usable CMYK profile of its own is shown as printed on a standard press.
  transform_ = own_transform_ != nullptr ? own_transform_ : PressTransform();
}

CmykToRgb::~CmykToRgb() {
  if (own_transform_ != nullptr) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(own_transform_));
}

void CmykToRgb::Convert(const uint8_t* cmyk, uint8_t* rgb, size_t pixels) const {
  if (transform_ != nullptr) {
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), cmyk, rgb,
                   static_cast<cmsUInt32Number>(pixels));
    return;
  }
  for (size_t i = 0; i < pixels; ++i) {
    const uint32_t white = 255 - cmyk[4 * i + 3];
    for (int c = 0; c < 3; ++c) {
      rgb[3 * i + c] = static_cast<uint8_t>(((255 - cmyk[4 * i + c]) * white + 127) / 255);
    }
  }
}

bool ProfileMatches(const std::vector<uint8_t>& icc_profile, int components) {
  cmsHPROFILE profile = OpenProfile(icc_profile);
  if (profile == nullptr) return false;
  const cmsColorSpaceSignature space = cmsGetColorSpace(profile);
  cmsCloseProfile(profile);
  return components == 1 ? space == cmsSigGrayData : space == cmsSigRgbData;
}

}  // namespace halcyra::converter
