#include "press_profile_reference.h"

#include <lcms2.h>

namespace halcyra::converter::testing {

std::string PressProfilePath() { return CMYK_PROFILE_PATH; }

PressRgb ThroughPressProfile(const std::array<uint8_t, 4>& cmyk) {
  PressRgb out;
  cmsHPROFILE press = cmsOpenProfileFromFile(CMYK_PROFILE_PATH, "r");
  if (press == nullptr) return out;
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      cmsCreateTransform(press, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  if (transform != nullptr) {
    cmsDoTransform(transform, cmyk.data(), out.rgb.data(), 1);
    cmsDeleteTransform(transform);
    out.ok = true;
  }
  cmsCloseProfile(srgb);
  cmsCloseProfile(press);
  return out;
}

}  // namespace halcyra::converter::testing
