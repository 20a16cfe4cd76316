#include "pixels/cmyk_to_rgb.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdint>
#include <random>
#include <vector>

#include "press_profile_reference.h"

namespace halcyra::converter::testing {
namespace {

// Rows of CMYK the way pages hold them: many colours, each seen again and again in later rows,
// enough of them that colours take each other's places among the results the converter keeps.
std::vector<std::vector<uint8_t>> Rows() {
  std::mt19937 random(613);
  std::vector<uint32_t> colours(400'000);
  for (uint32_t& colour : colours) colour = random();
  std::vector<std::vector<uint8_t>> rows(10, std::vector<uint8_t>(4 * 100'000));
  std::uniform_int_distribution<size_t> pick(0, colours.size() - 1);
  for (std::vector<uint8_t>& row : rows) {
    for (size_t i = 0; i < row.size(); i += 4) {
      const uint32_t colour = colours[pick(random)];
      for (int c = 0; c < 4; ++c) row[i + c] = static_cast<uint8_t>(colour >> (8 * c));
    }
  }
  return rows;
}

// What lcms2 gives for every pixel through a transform of its own, made once.
class Plain {
 public:
  explicit Plain(cmsHPROFILE cmyk) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    transform_ = cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);
  }
  ~Plain() {
    if (transform_ != nullptr) cmsDeleteTransform(transform_);
  }
  Plain(const Plain&) = delete;
  Plain& operator=(const Plain&) = delete;
  bool ok() const { return transform_ != nullptr; }
  std::vector<uint8_t> Rgb(const std::vector<uint8_t>& row) const {
    std::vector<uint8_t> rgb(row.size() / 4 * 3);
    cmsDoTransform(transform_, row.data(), rgb.data(),
                   static_cast<cmsUInt32Number>(row.size() / 4));
    return rgb;
  }

 private:
  cmsHTRANSFORM transform_ = nullptr;
};

// The press profile's transform is kept for the process and its results by colour: page after
// page, through it or through a page's own profile, every pixel is the transform's own.
TEST(CmykToRgbTest, KeptTransformsAndTheirResultsGiveTheTransformsOwnPixels) {
  const std::vector<std::vector<uint8_t>> rows = Rows();
  const std::vector<uint8_t> odd = OddCmykProfile();
  const Plain press(cmsOpenProfileFromFile(PressProfilePath().c_str(), "r"));
  const Plain own(cmsOpenProfileFromMem(odd.data(), static_cast<cmsUInt32Number>(odd.size())));
  ASSERT_TRUE(press.ok()) << PressProfilePath();
  ASSERT_TRUE(own.ok());
  // Untagged pages with a tagged one between them, as a serving converter may get them.
  for (const bool tagged : {false, true, false}) {
    SCOPED_TRACE(tagged ? "own profile" : "press profile");
    CmykToRgb page(tagged ? odd : std::vector<uint8_t>());
    ASSERT_TRUE(page.uses_profile());
    for (size_t r = 0; r < rows.size(); ++r) {
      std::vector<uint8_t> rgb(rows[r].size() / 4 * 3);
      page.Convert(rows[r].data(), rgb.data(), rows[r].size() / 4);
      ASSERT_EQ(rgb, (tagged ? own : press).Rgb(rows[r])) << "row " << r;
    }
  }
}

}  // namespace
}  // namespace halcyra::converter::testing
