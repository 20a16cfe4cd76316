// The decode-and-encode core in-process, from memory to memory (the path the
// fuzzer drives).
#include "encode_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "convert_error.h"
#include "jpeg_probe.h"
#include "temp_folder.h"
#include "test_pattern.h"
#include "tiff_fixture.h"
#include "tiff_patch.h"

namespace halcyra::converter {
namespace {

using testing::PageRecipe;
using testing::TempFolder;

// One page of a single grey level: with one sample and min-is-black, `value` is the grey the JPEG
// should show.
PageRecipe GrayPage(uint32_t width, uint32_t height, uint8_t value) {
  PageRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.photometric = PHOTOMETRIC_MINISBLACK;
  recipe.samples = 1;
  recipe.pixel = [value](uint32_t, uint32_t, double* s) { s[0] = value; };
  return recipe;
}

// EXPECT_TRUE rather than ASSERT_TRUE because a gtest fatal assertion can only sit in a function
// returning void. The bytes are read before the temporary folder goes away when the function
// returns.
std::vector<uint8_t> MakeTiff(const std::vector<PageRecipe>& pages) {
  TempFolder folder;
  std::string error;
  EXPECT_TRUE(testing::WriteTiff(folder / "f.tif", pages, &error)) << error;
  return testing::ReadBytes(folder / "f.tif");
}

// The sink is made with nullptr and the encoded bytes are read back through memory_output, so
// nothing is written to disk.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& tiff, int quality) {
  const TiffFile file = TiffFile::OpenMemory(tiff.data(), tiff.size());
  JpegSink sink(nullptr);
  EncodePage(file, quality, sink);
  return sink.memory_output();
}

// The second page differs in size and level, so 24 x 16, one component and a grey near 200 can
// only come from the first page; the tolerance of 2 allows for JPEG loss.
TEST(EncodePageTest, TakesOnlyTheFirstPage) {
  const std::vector<uint8_t> tiff = MakeTiff({GrayPage(24, 16, 200), GrayPage(40, 40, 10)});
  const testing::DecodedJpeg jpeg = testing::DecodeJpeg(Encode(tiff, 90));
  ASSERT_TRUE(jpeg.ok) << jpeg.error;
  EXPECT_EQ(jpeg.width, 24u);
  EXPECT_EQ(jpeg.height, 16u);
  EXPECT_EQ(jpeg.components, 1);
  EXPECT_NEAR(jpeg.At(5, 5)[0], 200, 2);
}

TEST(EncodePageTest, QualityChangesTheOutput) {
  PageRecipe recipe = GrayPage(64, 64, 0);
  // Values change from pixel to pixel, leaving detail for the quality setting to keep or drop; a
  // flat page could compress alike at both settings.
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = (x * 37 + y * 91) % 256; };
  const std::vector<uint8_t> tiff = MakeTiff({recipe});
  const std::vector<uint8_t> low = Encode(tiff, 10);
  const std::vector<uint8_t> high = Encode(tiff, 100);
  // Quality 100 must give more than twice the bytes of quality 10.
  EXPECT_LT(low.size() * 2, high.size());
}

TEST(EncodePageTest, RefusesJpegImpossibleSizesBeforeDecoding) {
  // 70000 x 20 bilevel pixels is small on disk; the refusal must come from the size check.
  PageRecipe recipe = GrayPage(70000, 20, 0);
  recipe.bits = 1;
  recipe.rows_per_strip = 20;
  recipe.compression = COMPRESSION_CCITTFAX4;
  const std::vector<uint8_t> tiff = MakeTiff({recipe});
  try {
    Encode(tiff, 85);
    FAIL() << "no error";
  } catch (const ConvertError& error) {
    // The message must match exactly: it gives both sides of the page and the limit.
    EXPECT_STREQ(error.what(), "page is 70000 x 20 pixels; JPEG allows at most 65535 per side");
  }
}

TEST(EncodePageTest, RefusesRowsTooLargeToAllocate) {
  // 60000 pixels of 2000 samples: 120 MB for one row.
  const std::vector<uint8_t> tiff =
      testing::HandMadeTiff({{TIFFTAG_IMAGEWIDTH, TIFF_LONG, 60000},
                             {TIFFTAG_IMAGELENGTH, TIFF_LONG, 1},
                             {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 8},
                             {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 2000},
                             {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISBLACK},
                             {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1}},
                            64);
  try {
    Encode(tiff, 85);
    FAIL() << "no error";
  } catch (const ConvertError& error) {
    // rfind with position 0 only checks that the message begins with this prefix; the rest of the
    // text is free.
    EXPECT_EQ(std::string(error.what()).rfind("a decoded row would need", 0), 0u) << error.what();
  }
}

TEST(EncodePageTest, RefusesTilesTooLargeToAllocate) {
  // One 16384 x 8192 RGB tile (400 MB decoded) over a 100 x 100 page;
  // compressed, so that its 64 bytes could hold it.
  const std::vector<uint8_t> tiff =
      testing::HandMadeTiff({{TIFFTAG_IMAGEWIDTH, TIFF_LONG, 100},
                             {TIFFTAG_COMPRESSION, TIFF_SHORT, COMPRESSION_ADOBE_DEFLATE},
                             {TIFFTAG_IMAGELENGTH, TIFF_LONG, 100},
                             {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 8},
                             {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 3},
                             {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_RGB},
                             {TIFFTAG_TILEWIDTH, TIFF_LONG, 16384},
                             {TIFFTAG_TILELENGTH, TIFF_LONG, 8192}},
                            64);
  try {
    Encode(tiff, 85);
    FAIL() << "no error";
  } catch (const ConvertError& error) {
    // 16384 x 8192 x 3 bytes is 402,653,184, which the refusal must catch before anything is
    // decoded.
    EXPECT_STREQ(error.what(), "tiles too large to decode");
  }
}

TEST(EncodePageTest, HandMadePageDecodes) {
  // Control for the hand-made header: the same layout at a sane size converts.
  const std::vector<uint8_t> tiff =
      testing::HandMadeTiff({{TIFFTAG_IMAGEWIDTH, TIFF_LONG, 8},
                             {TIFFTAG_IMAGELENGTH, TIFF_LONG, 2},
                             {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 8},
                             {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1},
                             {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISWHITE},
                             {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 2}},
                            16);
  const testing::DecodedJpeg jpeg = testing::DecodeJpeg(Encode(tiff, 90));
  ASSERT_TRUE(jpeg.ok) << jpeg.error;
  EXPECT_EQ(jpeg.width, 8u);
  EXPECT_NEAR(jpeg.At(3, 1)[0], 255, 2);  // zero on min-is-white is white
}

TEST(EncodePageTest, DamagedStripDataIsAnErrorNotACrash) {
  PageRecipe recipe = GrayPage(64, 64, 0);
  recipe.compression = COMPRESSION_LZW;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = (x * y) % 256; };
  std::vector<uint8_t> tiff = MakeTiff({recipe});
  // The LZW data follow the 8-byte header; scramble them.
  for (size_t i = 8; i < 200 && i < tiff.size(); ++i) tiff[i] = static_cast<uint8_t>(i * 77);
  // Any ConvertError passes; a crash or any other exception fails the test.
  EXPECT_THROW(Encode(tiff, 85), ConvertError);
}

TEST(EncodePageTest, FailingAfterMuchOutputIsAnErrorNotACrash) {
  // Noise compresses badly, so the JPEG has grown well past its first buffer
  // when a later strip turns out to lie outside the data.
  PageRecipe recipe = GrayPage(512, 512, 0);
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
    // Multiplying x and y by large odd numbers and mixing them with XOR gives neighbouring pixels
    // unrelated values, which JPEG cannot shrink much.
    s[0] = (x * 2654435761u ^ y * 40503u) % 256;
  };
  std::vector<uint8_t> tiff = MakeTiff({recipe});
  // The ASSERT stops the test if the tag could not be patched, so a run that gets further always
  // meets the bad strip offset.
  ASSERT_TRUE(testing::PatchLongArray(&tiff, TIFFTAG_STRIPOFFSETS, 60, 0x7fffffff));
  try {
    Encode(tiff, 100);
    FAIL() << "no error";
  } catch (const ConvertError& error) {
    // The message must begin with "truncated", whatever detail follows.
    EXPECT_EQ(std::string(error.what()).rfind("truncated", 0), 0u) << error.what();
  }
}

// Inputs the fuzzer once crashed on: each must now convert or be refused.
TEST(EncodePageTest, FuzzRegressionsConvertOrAreRefused) {
  int inputs = 0;
  // Only .tif files are taken from the regressions folder; any other file there is skipped and not
  // counted.
  for (const auto& entry : std::filesystem::directory_iterator(FUZZ_REGRESSIONS_DIR)) {
    if (entry.path().extension() != ".tif") continue;
    ++inputs;
    const std::vector<uint8_t> bytes = testing::ReadBytes(entry.path());
    try {
      const TiffFile file = TiffFile::OpenMemory(bytes.data(), bytes.size());
      JpegSink sink(nullptr);
      EncodePage(file, 75, sink);
      // A page that converts must give a JPEG that decodes.
      EXPECT_TRUE(testing::DecodeJpeg(sink.memory_output()).ok) << entry.path();
    } catch (const ConvertError& error) {
      // A page that is refused must say why: an empty message fails.
      EXPECT_STRNE(error.what(), "") << entry.path();
    }
  }
  // Without this a missing or empty folder would let the test pass with nothing checked.
  EXPECT_GT(inputs, 0) << "no regression inputs found in " << FUZZ_REGRESSIONS_DIR;
}

}  // namespace
}  // namespace halcyra::converter
