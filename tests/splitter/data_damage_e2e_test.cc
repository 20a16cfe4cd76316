// Pages whose compressed data is damaged where the strip table is sound, through both real tools
// as the conversion job runs them. The splitter copies a page's data as stored (it decodes
// nothing), so the page file is written; the converter then refuses the page with libtiff's own
// words, never delivering the garbled picture libtiff still hands back. The undamaged first page
// comes out as ever.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jpeg_probe.h"
#include "splitter_support.h"
#include "temp_folder.h"
#include "test_pattern.h"
#include "tiff_fixture.h"

namespace halcyra::splitter::testing {
namespace {

namespace fs = std::filesystem;
using converter::testing::ColorAt;
using converter::testing::DecodeJpegFile;
using converter::testing::InkAt;
using converter::testing::ReadBytes;
using converter::testing::RunConverter;
using converter::testing::TempFolder;
using converter::testing::WriteBytes;
using converter::testing::WriteTiff;

// 200 x 160 in one strip: a page of text-like ink, or of colour blocks (LogLuv: as luminance).
PageRecipe Page(uint16_t compression) {
  PageRecipe recipe;
  recipe.width = 200;
  recipe.height = 160;
  recipe.rows_per_strip = 160;
  recipe.compression = compression;
  if (compression == COMPRESSION_CCITTFAX4) {
    recipe.photometric = PHOTOMETRIC_MINISWHITE;
    recipe.samples = 1;
    recipe.bits = 1;
    recipe.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = InkAt(x, y) ? 1 : 0; };
  } else if (compression == COMPRESSION_SGILOG) {
    recipe.photometric = PHOTOMETRIC_LOGLUV;
    recipe.bits = 32;
    recipe.sample_format = SAMPLEFORMAT_IEEEFP;
    recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
      for (int i = 0; i < 3; ++i) s[i] = 0.05 + ColorAt(x, y)[i] / 300.0;
    };
  } else {
    recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
      for (int i = 0; i < 3; ++i) s[i] = ColorAt(x, y)[i];
    };
  }
  return recipe;
}

// The offset and byte count of directory 1's only strip.
struct Strip {
  uint64_t offset = 0;
  uint64_t bytes = 0;
};

Strip SecondPageStrip(const fs::path& path) {
  Strip strip;
  TIFF* tif = converter::testing::OpenTiff(path, "r");
  if (tif == nullptr) return strip;
  if (TIFFSetDirectory(tif, 1)) {
    strip.offset = TIFFGetStrileOffset(tif, 0);
    strip.bytes = TIFFGetStrileByteCount(tif, 0);
  }
  TIFFClose(tif);
  return strip;
}

// Sets the only StripByteCounts value of directory 1 of a little-endian classic TIFF.
void SetSecondPageByteCount(std::vector<uint8_t>* bytes, uint32_t value) {
  const std::vector<uint32_t> directories = DirectoryOffsets(*bytes);
  ASSERT_GE(directories.size(), 2u);
  ASSERT_TRUE(PatchEntry(bytes, directories[1], TIFFTAG_STRIPBYTECOUNTS, value));
}

struct DataCase {
  std::string name;
  uint16_t compression;
  std::function<void(std::vector<uint8_t>*, const Strip&)> damage;
  // The start of the converter's reason: libtiff's module named after the damage.
  std::string reason;
};

void PrintTo(const DataCase& c, std::ostream* out) { *out << c.name; }

std::vector<DataCase> Cases() {
  const auto flip = [](double where) {
    return [where](std::vector<uint8_t>* bytes, const Strip& strip) {
      (*bytes)[strip.offset + static_cast<uint64_t>(strip.bytes * where)] ^= 0xFF;
    };
  };
  // The byte count says the strip is half as long as it is: the page file holds half the data.
  const auto halve = [](std::vector<uint8_t>* bytes, const Strip& strip) {
    SetSecondPageByteCount(bytes, static_cast<uint32_t>(strip.bytes / 2));
  };
  const std::string damaged = "the page's data is damaged: ";
  return {
      // libtiff reports a bad code word through its error handler, yet returns the strip.
      {"g4_flipped_byte", COMPRESSION_CCITTFAX4, flip(0.4), damaged + "Fax4Decode: "},
      // libtiff reports the data running out, and returns a strip white below it.
      {"g4_half_the_data", COMPRESSION_CCITTFAX4, halve, damaged + "Fax4Decode: "},
      // libjpeg only warns, and returns rows of flat grey.
      {"jpeg_half_the_data", COMPRESSION_JPEG, halve, damaged + "JPEGLib: "},
      // Read through libtiff's RGBA reader, which goes on past a strip that fails.
      {"logluv_half_the_data", COMPRESSION_SGILOG, halve, damaged + "LogLuvDecode"},
  };
}

class DataDamage : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataDamage, SplitterCopiesThePageAndConverterNamesTheDamage) {
  const DataCase& c = GetParam();
  TempFolder folder;
  const fs::path input = folder / "input.tif";
  std::string error;
  ASSERT_TRUE(WriteTiff(input, {NumberedPage(1), Page(c.compression)}, &error, "wl")) << error;
  const Strip strip = SecondPageStrip(input);
  ASSERT_GT(strip.bytes, 100u);
  std::vector<uint8_t> bytes = ReadBytes(input);
  c.damage(&bytes, strip);
  WriteBytes(input, bytes);

  const ProgramResult split = RunSplitter(input, (folder / "p").string());
  ASSERT_EQ(split.exit_code, 0) << split.stderr_text;
  ASSERT_TRUE(fs::exists(folder / "p1.tif"));
  ASSERT_TRUE(fs::exists(folder / "p2.tif"));

  const fs::path page = folder / "p2.tif";
  const ProgramResult convert = RunConverter({"-q", "90", "-out", "jpeg", page.string()});
  RecordProperty("converter", convert.stderr_text);
  EXPECT_EQ(convert.exit_code, 1);
  const std::string line = "nconvert: " + page.string() + ": " + c.reason;
  EXPECT_EQ(convert.stderr_text.rfind(line, 0), 0u) << convert.stderr_text;
  EXPECT_EQ(converter::testing::Lines(convert.stderr_text).size(), 1u) << convert.stderr_text;
  EXPECT_FALSE(fs::exists(folder / "p2.jpg"));

  const ProgramResult first =
      RunConverter({"-q", "90", "-out", "jpeg", (folder / "p1.tif").string()});
  EXPECT_EQ(first.exit_code, 0) << first.stderr_text;
  EXPECT_TRUE(DecodeJpegFile(folder / "p1.jpg").ok);
}

INSTANTIATE_TEST_SUITE_P(Pages, DataDamage, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace halcyra::splitter::testing
