/*
 * Supplies colour references for converter tests: ThroughPressProfile turns one CMYK pixel into
 * sRGB through the press profile at CMYK_PROFILE_PATH with lcms2, and OddCmykProfile builds in
 * memory a CMYK output profile whose lookup table prints cyan ink as red. Every lcms2 handle each
 * function opens is closed before it returns, on success and on failure alike.
 */
#include "press_profile_reference.h"

#include <lcms2.h>

namespace halcyra::converter::testing {

std::string PressProfilePath() { return CMYK_PROFILE_PATH; }

PressRgb ThroughPressProfile(const std::array<uint8_t, 4>& cmyk) {
  PressRgb out;
  cmsHPROFILE press = cmsOpenProfileFromFile(CMYK_PROFILE_PATH, "r");
  // With no profile, `out` keeps ok false and rgb all zero.
  if (press == nullptr) return out;
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      cmsCreateTransform(press, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  // A transform that cannot be built also leaves `out` untouched, but both profiles are still
  // closed below.
  if (transform != nullptr) {
    cmsDoTransform(transform, cmyk.data(), out.rgb.data(), 1);
    cmsDeleteTransform(transform);
    out.ok = true;
  }
  cmsCloseProfile(srgb);
  cmsCloseProfile(press);
  return out;
}

namespace {

// Sampler called by cmsStageSampleCLut16bit for each node of the CMYK grid, with `in` scaled to
// 0..65535 and the sRGB-to-Lab transform passed through the last argument. Red ignores cyan while
// green and blue lose it, so pure cyan (c = 1, m = y = k = 0) gives RGB (1, 0, 0), which is red.
int CyanPrintsRed(const cmsUInt16Number in[], cmsUInt16Number out[], void* transform) {
  const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
  const double rgb[3] = {(1 - m) * (1 - k), (1 - y) * (1 - c) * (1 - k), (1 - c) * (1 - k)};
  cmsCIELab lab;
  cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), rgb, &lab, 1);
  cmsFloat2LabEncoded(out, &lab);
  // A nonzero return lets the sampling go on to the next node.
  return 1;
}

}  // namespace

std::vector<uint8_t> OddCmykProfile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM to_lab =
      cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
  // A grid of 5 points on each of the 4 ink axes, each node giving 3 encoded Lab values.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 5, 4, 3, nullptr);
  cmsStageSampleCLut16bit(clut, CyanPrintsRed, to_lab, 0);
  cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, clut);
  // The same table serves as A2B0 and A2B1; no PCS-to-device table is written, so the profile
  // works only as a transform's source.
  cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
  cmsWriteTag(profile, cmsSigAToB1Tag, pipeline);
  cmsPipelineFree(pipeline);
  cmsDeleteTransform(to_lab);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lab);
  cmsUInt32Number size = 0;
  // Called first with no buffer to learn the size, then again to fill the vector.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

}  // namespace halcyra::converter::testing
