#include "pixels/cmyk_to_rgb.h"

#include <lcms2.h>

#include <cstdlib>
#include <cstring>

#include "pixels/press_profile.h"

namespace halcyra::converter {

// The transform's results by input colour. A page shows each of its colours many times over (an
// A4 document some 700,000 colours in 8.7 million pixels) and the transform costs some 600
// instructions a pixel, a look here some 20. Direct-mapped: a colour takes the place of another
// of the same slot. Every result is the transform's own, so the pixels are those it gives.
class ColourMemo {
 public:
  // Zeroed by the system as slots are first touched: a small page touches few.
  ColourMemo()
      : slots_(static_cast<uint64_t*>(std::calloc(size_t{1} << kBits, sizeof(uint64_t)))) {}

  void Convert(void* transform, const uint8_t* cmyk, uint8_t* rgb, size_t pixels) {
    if (slots_ == nullptr) {  // no memory for it: every pixel through the transform
      cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), cmyk, rgb,
                     static_cast<cmsUInt32Number>(pixels));
      return;
    }
    for (size_t i = 0; i < pixels; ++i) {
      uint32_t colour = 0;
      std::memcpy(&colour, cmyk + 4 * i, 4);
      const uint64_t slot = slots_[Slot(colour)];
      if ((slot >> 32) == colour && (slot & kFilled) != 0) {
        rgb[3 * i] = static_cast<uint8_t>(slot);
        rgb[3 * i + 1] = static_cast<uint8_t>(slot >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(slot >> 16);
      } else {
        missed_at_.push_back(i);
        missed_.insert(missed_.end(), cmyk + 4 * i, cmyk + 4 * i + 4);
      }
    }
    if (missed_at_.empty()) return;
    // The colours not known yet, through the transform in one call.
    results_.resize(3 * missed_at_.size());
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), missed_.data(), results_.data(),
                   static_cast<cmsUInt32Number>(missed_at_.size()));
    for (size_t k = 0; k < missed_at_.size(); ++k) {
      const uint8_t* result = results_.data() + 3 * k;
      std::memcpy(rgb + 3 * missed_at_[k], result, 3);
      uint32_t colour = 0;
      std::memcpy(&colour, missed_.data() + 4 * k, 4);
      slots_[Slot(colour)] = (uint64_t{colour} << 32) | kFilled | result[0] |
                             (uint64_t{result[1]} << 8) | (uint64_t{result[2]} << 16);
    }
    missed_at_.clear();
    missed_.clear();
  }

 private:
  static constexpr int kBits = 20;  // 8 MB, touched only where colours fall
  static constexpr uint64_t kFilled = uint64_t{1} << 31;
  static size_t Slot(uint32_t colour) { return (colour * 0x9E3779B1u) >> (32 - kBits); }

  struct Free {
    void operator()(uint64_t* slots) const { std::free(slots); }
  };
  std::unique_ptr<uint64_t[], Free>
      slots_;  // colour << 32 | kFilled | B << 16 | G << 8 | R; 0 empty
  std::vector<size_t> missed_at_;
  std::vector<uint8_t> missed_, results_;
};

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

// The press profile's transform and its results, made on first use and kept for the process: a
// serving converter shows page after page through it, and building it costs as much as a small
// page.
struct Press {
  void* transform;
  ColourMemo memo;
};
Press& PressTransform() {
  static Press press = [] {
    const ProfileBytes bytes = PressProfile();
    return Press{
        CmykTransform(cmsOpenProfileFromMem(bytes.data, static_cast<cmsUInt32Number>(bytes.size))),
        ColourMemo()};
  }();
  return press;
}

}  // namespace

CmykToRgb::CmykToRgb(const std::vector<uint8_t>& icc_profile)
    : own_transform_(CmykTransform(OpenProfile(icc_profile))) {
  if (own_transform_ != nullptr) {
    own_memo_ = std::make_unique<ColourMemo>();
    transform_ = own_transform_;
    memo_ = own_memo_.get();
    return;
  }
  // A page without a usable CMYK profile of its own is shown as printed on a standard press.
  Press& press = PressTransform();
  transform_ = press.transform;
  memo_ = &press.memo;
}

CmykToRgb::~CmykToRgb() {
  if (own_transform_ != nullptr) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(own_transform_));
}

void CmykToRgb::Convert(const uint8_t* cmyk, uint8_t* rgb, size_t pixels) {
  if (transform_ != nullptr) {
    memo_->Convert(transform_, cmyk, rgb, pixels);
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
