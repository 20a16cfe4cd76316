// Resolution becomes the JFIF density; a profile describing the output is
// embedded; CMYK goes through its own profile when it has one, else through
// the press profile.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <string>
#include <vector>

#include "jpeg_probe.h"
#include "press_profile_reference.h"
#include "run_program.h"
#include "temp_folder.h"
#include "tiff_fixture.h"

namespace halcyra::converter::testing {
namespace {

// Builds a 32×24 page whose every pixel gets the same samples, with the sample count taken from
// the vector: {10, 200, 30} gives three samples. The lambda copies samples, so the recipe stays
// valid after this returns.
PageRecipe Flat(uint16_t photometric, std::vector<double> samples) {
  PageRecipe recipe;
  recipe.width = 32;
  recipe.height = 24;
  recipe.photometric = photometric;
  recipe.samples = static_cast<uint16_t>(samples.size());
  recipe.pixel = [samples](uint32_t, uint32_t, double* s) {
    for (size_t i = 0; i < samples.size(); ++i) s[i] = samples[i];
  };
  return recipe;
}

// Writes the recipe as m.tif in a fresh temporary folder, converts it at quality 90 to JPEG, and
// decodes the m.jpg produced beside it. Write and run failures use EXPECT, so decoding still runs
// and reports its own error.
DecodedJpeg ConvertRecipe(const PageRecipe& recipe) {
  TempFolder folder;
  std::string error;
  EXPECT_TRUE(WriteTiff(folder / "m.tif", {recipe}, &error)) << error;
  const ProgramResult run = RunConverter({"-q", "90", "-out", "jpeg", (folder / "m.tif").string()});
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  return DecodeJpegFile(folder / "m.jpg");
}

// Uses the two-call form of Little CMS: a null buffer asks for the size, and the second call fills
// it. The profile is closed here, so callers hand it over.
std::vector<uint8_t> Save(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

std::vector<uint8_t> SrgbProfile() { return Save(cmsCreate_sRGBProfile()); }

std::vector<uint8_t> GrayProfile() {
  // The curve is freed only after the profile is built from it.
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  std::vector<uint8_t> bytes = Save(cmsCreateGrayProfile(cmsD50_xyY(), curve));
  cmsFreeToneCurve(curve);
  return bytes;
}

// The JFIF unit is 0 (aspect only), 1 (inch) or 2 (centimeter). 118.11 px/cm comes out as 118 with
// unit 2. Orientation 6 swaps x and y, and 200 against 100 dpi is stretched so both become 200.
TEST(MetadataTest, ResolutionBecomesJfifDensity) {
  const struct {
    float x, y;
    uint16_t unit;
    uint16_t orientation;
    int want_unit, want_x, want_y;
  } cases[] = {
      // Resolutions within 10 % of each other pass as they are; pages
      // further apart are stretched (stretch_e2e_test.cc).
      {300, 300, RESUNIT_INCH, 1, 1, 300, 300},
      {200, 190, RESUNIT_INCH, 1, 1, 200, 190},
      {118.11f, 110.2f, RESUNIT_CENTIMETER, 1, 2, 118, 110},
      {72, 70, RESUNIT_NONE, 1, 0, 72, 70},
      {200, 190, RESUNIT_INCH, 6, 1, 190, 200},  // turned page, turned density
      {200, 100, RESUNIT_INCH, 6, 1, 200, 200},  // stretched: the higher both ways
  };
  for (const auto& c : cases) {
    PageRecipe recipe = Flat(PHOTOMETRIC_MINISBLACK, {128});
    recipe.x_resolution = c.x;
    recipe.y_resolution = c.y;
    recipe.resolution_unit = c.unit;
    recipe.orientation = c.orientation;
    const DecodedJpeg jpeg = ConvertRecipe(recipe);
    ASSERT_TRUE(jpeg.ok) << jpeg.error;
    EXPECT_EQ(jpeg.density_unit, c.want_unit) << c.x;
    EXPECT_EQ(jpeg.x_density, c.want_x) << c.x;
    EXPECT_EQ(jpeg.y_density, c.want_y) << c.x;
  }
}

// Without resolution tags, only an aspect ratio is written, and it must be square.
TEST(MetadataTest, NoResolutionGivesSquarePixels) {
  const DecodedJpeg jpeg = ConvertRecipe(Flat(PHOTOMETRIC_MINISBLACK, {128}));
  ASSERT_TRUE(jpeg.ok) << jpeg.error;
  EXPECT_EQ(jpeg.density_unit, 0);
  EXPECT_EQ(jpeg.x_density, jpeg.y_density);
}

// A profile is embedded only when its color space matches the JPEG's: a gray page with an sRGB
// profile, or an RGB page with no profile, ends up with none.
TEST(MetadataTest, ProfilesThatDescribeTheOutputAreEmbedded) {
  PageRecipe rgb = Flat(PHOTOMETRIC_RGB, {10, 200, 30});
  rgb.icc = SrgbProfile();
  PageRecipe gray = Flat(PHOTOMETRIC_MINISBLACK, {90});
  gray.icc = GrayProfile();
  PageRecipe gray_with_rgb_profile = Flat(PHOTOMETRIC_MINISBLACK, {90});
  gray_with_rgb_profile.icc = SrgbProfile();

  const DecodedJpeg rgb_jpeg = ConvertRecipe(rgb);
  ASSERT_TRUE(rgb_jpeg.ok);
  EXPECT_EQ(rgb_jpeg.icc, rgb.icc);
  const DecodedJpeg gray_jpeg = ConvertRecipe(gray);
  ASSERT_TRUE(gray_jpeg.ok);
  EXPECT_EQ(gray_jpeg.components, 1);
  EXPECT_EQ(gray_jpeg.icc, gray.icc);
  const DecodedJpeg mismatched = ConvertRecipe(gray_with_rgb_profile);
  ASSERT_TRUE(mismatched.ok);
  EXPECT_TRUE(mismatched.icc.empty());
  EXPECT_TRUE(ConvertRecipe(Flat(PHOTOMETRIC_RGB, {1, 2, 3})).icc.empty());
}

TEST(MetadataTest, UntaggedCmykGoesThroughThePressProfile) {
  const std::array<uint8_t, 4> inks[] = {
      {255, 0, 0, 0}, {0, 255, 0, 0},   {0, 0, 255, 0},
      {0, 0, 0, 255}, {100, 50, 0, 20}, {0, 0, 0, 0},
  };
  // Each ink's pixel at (10, 10) must be within 3 levels of the press-profile reference. The unary
  // + prints the inks as numbers, not characters.
  for (const auto& ink : inks) {
    SCOPED_TRACE(::testing::Message()
                 << "CMYK " << +ink[0] << "," << +ink[1] << "," << +ink[2] << "," << +ink[3]);
    PageRecipe page =
        Flat(PHOTOMETRIC_SEPARATED, {1.0 * ink[0], 1.0 * ink[1], 1.0 * ink[2], 1.0 * ink[3]});
    page.ink_set = INKSET_CMYK;
    const PressRgb want = ThroughPressProfile(ink);
    ASSERT_TRUE(want.ok) << PressProfilePath();
    const DecodedJpeg jpeg = ConvertRecipe(page);
    ASSERT_TRUE(jpeg.ok);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(jpeg.At(10, 10)[c], want.rgb[c], 3) << "#" << c;
    EXPECT_TRUE(jpeg.icc.empty()) << "a CMYK profile does not describe RGB output";
  }
}

// OddCmykProfile turns full cyan into red, so a red result shows the page's own profile was used
// rather than the press profile.
TEST(MetadataTest, CmykGoesThroughItsOwnProfile) {
  PageRecipe cyan = Flat(PHOTOMETRIC_SEPARATED, {255, 0, 0, 0});
  cyan.ink_set = INKSET_CMYK;

  cyan.icc = OddCmykProfile();
  const DecodedJpeg profiled = ConvertRecipe(cyan);
  ASSERT_TRUE(profiled.ok);
  EXPECT_GT(profiled.At(10, 10)[0], 200);  // the profile says red
  EXPECT_LT(profiled.At(10, 10)[1], 60);
  EXPECT_LT(profiled.At(10, 10)[2], 60);
  EXPECT_TRUE(profiled.icc.empty()) << "a CMYK profile does not describe RGB output";

  // Zero ink through the same profile must come out near paper white.
  PageRecipe paper = Flat(PHOTOMETRIC_SEPARATED, {0, 0, 0, 0});
  paper.ink_set = INKSET_CMYK;
  paper.icc = cyan.icc;
  const DecodedJpeg white = ConvertRecipe(paper);
  ASSERT_TRUE(white.ok);
  for (int c = 0; c < 3; ++c) EXPECT_GT(white.At(5, 5)[c], 245);
}

// 32-bit float samples are stored with SGILOG compression; each half must stay gray, each channel
// within 12 of green, and the light half must exceed the dark by more than 80.
TEST(MetadataTest, LogLuvPagesComeOutAsNeutralRgb) {
  // Equal-energy grays (X = Y = Z; neutral under libtiff's LogLuv matrix):
  // a dark left half and a light right half.
  PageRecipe recipe;
  recipe.width = 32;
  recipe.height = 16;
  recipe.photometric = PHOTOMETRIC_LOGLUV;
  recipe.compression = COMPRESSION_SGILOG;
  recipe.bits = 32;
  recipe.sample_format = SAMPLEFORMAT_IEEEFP;
  recipe.pixel = [](uint32_t x, uint32_t, double* s) {
    const double luminance = x < 16 ? 0.05 : 0.6;
    s[0] = s[1] = s[2] = luminance;
  };
  const DecodedJpeg jpeg = ConvertRecipe(recipe);
  ASSERT_TRUE(jpeg.ok) << jpeg.error;
  ASSERT_EQ(jpeg.components, 3);
  const uint8_t* dark = jpeg.At(4, 8);
  const uint8_t* light = jpeg.At(27, 8);
  for (const uint8_t* p : {dark, light}) {
    EXPECT_NEAR(p[0], p[1], 12);
    EXPECT_NEAR(p[2], p[1], 12);
  }
  EXPECT_GT(light[1], dark[1] + 80);
}

}  // namespace
}  // namespace halcyra::converter::testing
