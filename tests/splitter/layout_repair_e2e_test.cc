// Pages whose stored strip layout is wrong, through both real tools as the conversion job runs
// them: split, then convert each page file. A page is either repaired (its JPEG matches libtiff's
// decode of the undamaged page about as closely as libjpeg alone gets) or named as failed by both
// tools. The damage is patched into the raw directory, in both byte orders, classic and BigTIFF,
// alone and as the middle page of three.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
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
using converter::testing::DecodedJpeg;
using converter::testing::DecodeJpeg;
using converter::testing::DecodeJpegFile;
using converter::testing::EncodeJpeg;
using converter::testing::InkAt;
using converter::testing::Psnr;
using converter::testing::ReadBytes;
using converter::testing::RunConverter;
using converter::testing::TempFolder;
using converter::testing::WriteBytes;
using converter::testing::WriteTiff;

constexpr int kQuality = 95;

// The entries of one directory of a TIFF in either byte order, classic or BigTIFF, read and
// rewritten in place. A value that does not fit its entry goes to the end of the file.
class RawTiff {
 public:
  explicit RawTiff(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    big_endian_ = bytes_.at(0) == 'M';
    big_tiff_ = Get(2, 2) == 43;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  std::vector<uint64_t> Values(int directory, uint16_t tag) const {
    const size_t entry = Entry(directory, tag);
    const uint64_t count = Get(entry + 4, CountSize());
    const int size = TypeSize(static_cast<uint16_t>(Get(entry + 2, 2)));
    const uint64_t at = ValuesAt(entry);
    std::vector<uint64_t> values;
    for (uint64_t i = 0; i < count; ++i) values.push_back(Get(at + i * size, size));
    return values;
  }

  void Set(int directory, uint16_t tag, const std::vector<uint64_t>& values) {
    const size_t entry = Entry(directory, tag);
    const bool table = tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_STRIPBYTECOUNTS ||
                       tag == TIFFTAG_TILEOFFSETS || tag == TIFFTAG_TILEBYTECOUNTS;
    const bool small =
        std::all_of(values.begin(), values.end(), [](uint64_t v) { return v <= 0xFFFF; });
    const uint16_t type = table   ? (big_tiff_ ? TIFF_LONG8 : TIFF_LONG)
                          : small ? TIFF_SHORT
                                  : TIFF_LONG;
    const int size = TypeSize(type);
    Put(entry + 2, 2, type);
    Put(entry + 4, CountSize(), values.size());
    uint64_t at = entry + 4 + CountSize();
    Put(at, CountSize(), 0);
    if (values.size() * size > static_cast<size_t>(CountSize())) {
      if (bytes_.size() % 2 != 0) bytes_.push_back(0);
      Put(at, CountSize(), bytes_.size());
      at = bytes_.size();
      bytes_.resize(bytes_.size() + values.size() * size);
    }
    for (size_t i = 0; i < values.size(); ++i) Put(at + i * size, size, values[i]);
  }

  // Value `index` of `tag`, rewritten where the values are.
  void SetInPlace(int directory, uint16_t tag, size_t index, uint64_t value) {
    const size_t entry = Entry(directory, tag);
    Put(ValuesAt(entry) + index * TypeSize(static_cast<uint16_t>(Get(entry + 2, 2))),
        TypeSize(static_cast<uint16_t>(Get(entry + 2, 2))), value);
  }

  // The count of `tag`'s entry alone; its values stay as they are (they must be out of line).
  void SetCount(int directory, uint16_t tag, uint64_t count) {
    Put(Entry(directory, tag) + 4, CountSize(), count);
  }

  // Appends a copy of `size` bytes from `from` to the file; returns where the copy begins.
  uint64_t AppendCopy(uint64_t from, uint64_t size) {
    const uint64_t at = bytes_.size();
    // Copied first: inserting a range of the vector itself may read it after it moved.
    const std::vector<uint8_t> copy(bytes_.begin() + static_cast<ptrdiff_t>(from),
                                    bytes_.begin() + static_cast<ptrdiff_t>(from + size));
    bytes_.insert(bytes_.end(), copy.begin(), copy.end());
    return at;
  }

 private:
  int CountSize() const { return big_tiff_ ? 8 : 4; }
  // Where the values of the entry at `entry` are: in it, or where it points.
  uint64_t ValuesAt(size_t entry) const {
    const uint64_t count = Get(entry + 4, CountSize());
    const int size = TypeSize(static_cast<uint16_t>(Get(entry + 2, 2)));
    const uint64_t at = entry + 4 + CountSize();
    return count * size > static_cast<uint64_t>(CountSize()) ? Get(at, CountSize()) : at;
  }
  static int TypeSize(uint16_t type) {
    return type == TIFF_SHORT ? 2 : type == TIFF_LONG8 ? 8 : type == TIFF_BYTE ? 1 : 4;
  }
  uint64_t Get(uint64_t at, int size) const {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
      value = (value << 8) | bytes_.at(at + (big_endian_ ? i : size - 1 - i));
    }
    return value;
  }
  void Put(uint64_t at, int size, uint64_t value) {
    for (int i = 0; i < size; ++i) {
      bytes_.at(at + (big_endian_ ? size - 1 - i : i)) = static_cast<uint8_t>(value >> (8 * i));
    }
  }
  size_t Entry(int directory, uint16_t tag) const {
    const int entry_count_size = big_tiff_ ? 8 : 2;
    const int entry_size = big_tiff_ ? 20 : 12;
    uint64_t offset = Get(big_tiff_ ? 8 : 4, CountSize());
    for (int d = 0; d < directory; ++d) {
      offset =
          Get(offset + entry_count_size + Get(offset, entry_count_size) * entry_size, CountSize());
    }
    const uint64_t count = Get(offset, entry_count_size);
    for (uint64_t e = 0; e < count; ++e) {
      const size_t at = offset + entry_count_size + e * entry_size;
      if (Get(at, 2) == tag) return at;
    }
    throw std::runtime_error("no tag " + std::to_string(tag) + " in directory " +
                             std::to_string(directory));
  }

  std::vector<uint8_t> bytes_;
  bool big_endian_ = false;
  bool big_tiff_ = false;
};

// libtiff's RGBA decode of one page, top row first, as `components` bytes per pixel.
std::vector<uint8_t> LibtiffPixels(const fs::path& path, int directory, int components) {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  TIFF* tif = converter::testing::OpenTiff(path, "r");
  std::vector<uint8_t> out;
  if (tif == nullptr) return out;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> raster;
  if (TIFFSetDirectory(tif, static_cast<tdir_t>(directory)) &&
      TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) &&
      TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
    raster.resize(size_t{width} * height);
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 1)) {
      raster.clear();
    }
  }
  TIFFClose(tif);
  for (const uint32_t p : raster) {
    out.push_back(static_cast<uint8_t>(TIFFGetR(p)));
    if (components == 3) {
      out.push_back(static_cast<uint8_t>(TIFFGetG(p)));
      out.push_back(static_cast<uint8_t>(TIFFGetB(p)));
    }
  }
  return out;
}

// What libjpeg alone loses on `pixels` at the converter's quality: the PSNR to aim for.
double LibjpegPsnr(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                   int components) {
  return Psnr(DecodeJpeg(EncodeJpeg(width, height, components, pixels, kQuality)).pixels, pixels);
}

// Every strip or tile of the page file has an offset and bytes: no holes.
void ExpectNoHoles(const fs::path& path) {
  TIFF* tif = converter::testing::OpenTiff(path, "r");
  ASSERT_NE(tif, nullptr) << path;
  const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_NE(TIFFGetStrileOffset(tif, i), 0u) << "strip " << i;
    EXPECT_NE(TIFFGetStrileByteCount(tif, i), 0u) << "strip " << i;
  }
  TIFFClose(tif);
}

void ExpectMatches(const fs::path& jpeg_path, const std::vector<uint8_t>& reference, uint32_t width,
                   uint32_t height, int components, const std::string& what) {
  const DecodedJpeg jpeg = DecodeJpegFile(jpeg_path);
  ASSERT_TRUE(jpeg.ok) << what << ": " << jpeg.error;
  ASSERT_EQ(jpeg.width, width) << what;
  ASSERT_EQ(jpeg.height, height) << what;
  ASSERT_EQ(jpeg.components, components) << what;
  const double aim = LibjpegPsnr(reference, width, height, components);
  EXPECT_GE(Psnr(jpeg.pixels, reference), aim - 1.0) << what << " (libjpeg alone: " << aim << ")";
}

// ---- the pages ----

// 16 x 100, 8-bit gray, a ramp from black at the top to white at the bottom.
PageRecipe GrayRamp(uint16_t compression, uint32_t rows_per_strip) {
  PageRecipe recipe;
  recipe.width = 16;
  recipe.height = 100;
  recipe.photometric = PHOTOMETRIC_MINISBLACK;
  recipe.samples = 1;
  recipe.compression = compression;
  recipe.rows_per_strip = rows_per_strip;
  recipe.pixel = [](uint32_t, uint32_t y, double* s) { s[0] = std::round(y * 255.0 / 99); };
  return recipe;
}

PageRecipe Bilevel(uint16_t compression, uint32_t rows_per_strip) {
  PageRecipe recipe;
  recipe.width = 40;
  recipe.height = 100;
  recipe.photometric = PHOTOMETRIC_MINISWHITE;
  recipe.samples = 1;
  recipe.bits = 1;
  recipe.compression = compression;
  recipe.rows_per_strip = rows_per_strip;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = InkAt(x, y) ? 1 : 0; };
  return recipe;
}

PageRecipe Color(uint16_t compression, uint32_t rows_per_strip) {
  PageRecipe recipe;
  recipe.width = 40;
  recipe.height = 100;
  recipe.compression = compression;
  recipe.rows_per_strip = rows_per_strip;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
    for (int i = 0; i < 3; ++i) s[i] = ColorAt(x, y)[i];
  };
  return recipe;
}

// Gray with a second, unspecified sample, one plane each.
PageRecipe GrayWithExtraPlane() {
  PageRecipe recipe = GrayRamp(COMPRESSION_ADOBE_DEFLATE, 25);
  recipe.samples = 2;
  recipe.planar = PLANARCONFIG_SEPARATE;
  recipe.pixel = [](uint32_t, uint32_t y, double* s) {
    s[0] = std::round(y * 255.0 / 99);
    s[1] = 77;
  };
  return recipe;
}

// ---- the damage ----

using Damage = std::function<void(RawTiff&, int directory)>;

Damage SetRowsPerStrip(uint64_t rows) {
  return [rows](RawTiff& tiff, int d) { tiff.Set(d, TIFFTAG_ROWSPERSTRIP, {rows}); };
}

// Appends an entry to both strip arrays: a copy of entry `copy`, or (0, 0) when negative.
Damage AddStripEntry(int copy) {
  return [copy](RawTiff& tiff, int d) {
    std::vector<uint64_t> offsets = tiff.Values(d, TIFFTAG_STRIPOFFSETS);
    std::vector<uint64_t> counts = tiff.Values(d, TIFFTAG_STRIPBYTECOUNTS);
    offsets.push_back(copy < 0 ? 0 : offsets.at(copy));
    counts.push_back(copy < 0 ? 0 : counts.at(copy));
    tiff.Set(d, TIFFTAG_STRIPOFFSETS, offsets);
    tiff.Set(d, TIFFTAG_STRIPBYTECOUNTS, counts);
  };
}

// One more entry, pointing inside the first strip's data at an offset no strip starts at.
Damage AddForeignStripEntry() {
  return [](RawTiff& tiff, int d) {
    std::vector<uint64_t> offsets = tiff.Values(d, TIFFTAG_STRIPOFFSETS);
    std::vector<uint64_t> counts = tiff.Values(d, TIFFTAG_STRIPBYTECOUNTS);
    offsets.push_back(offsets.at(0) + 1);
    counts.push_back(counts.at(0) - 1);
    tiff.Set(d, TIFFTAG_STRIPOFFSETS, offsets);
    tiff.Set(d, TIFFTAG_STRIPBYTECOUNTS, counts);
  };
}

Damage SetByteCount(int strip, uint64_t value, uint16_t tag = TIFFTAG_STRIPBYTECOUNTS) {
  return [strip, value, tag](RawTiff& tiff, int d) {
    std::vector<uint64_t> counts = tiff.Values(d, tag);
    counts.at(strip < 0 ? counts.size() + strip : strip) = value;
    tiff.Set(d, tag, counts);
  };
}

Damage OverstateLastByteCount() {
  return [](RawTiff& tiff, int d) {
    std::vector<uint64_t> counts = tiff.Values(d, TIFFTAG_STRIPBYTECOUNTS);
    counts.back() += 1 << 20;
    tiff.Set(d, TIFFTAG_STRIPBYTECOUNTS, counts);
  };
}

// The last strip moved to the end of the file and cut there to its first half, its byte count
// still stating the whole: a file cut short by an interrupted copy.
Damage CutLastStrip() {
  return [](RawTiff& tiff, int d) {
    const std::vector<uint64_t> offsets = tiff.Values(d, TIFFTAG_STRIPOFFSETS);
    const std::vector<uint64_t> counts = tiff.Values(d, TIFFTAG_STRIPBYTECOUNTS);
    const uint64_t moved = tiff.AppendCopy(offsets.back(), counts.back() / 2);
    tiff.SetInPlace(d, TIFFTAG_STRIPOFFSETS, offsets.size() - 1, moved);
  };
}

// The entry of `tag` claims 7175 values where the page has a few; the values are intact.
Damage OversizeCount(uint16_t tag) {
  return [tag](RawTiff& tiff, int d) { tiff.SetCount(d, tag, 7175); };
}

// The second plane's strips: no offset, no bytes.
Damage EmptySecondPlane() {
  return [](RawTiff& tiff, int d) {
    std::vector<uint64_t> offsets = tiff.Values(d, TIFFTAG_STRIPOFFSETS);
    std::vector<uint64_t> counts = tiff.Values(d, TIFFTAG_STRIPBYTECOUNTS);
    for (size_t i = offsets.size() / 2; i < offsets.size(); ++i) offsets[i] = counts[i] = 0;
    tiff.Set(d, TIFFTAG_STRIPOFFSETS, offsets);
    tiff.Set(d, TIFFTAG_STRIPBYTECOUNTS, counts);
  };
}

Damage SetTag(uint16_t tag, uint64_t value) {
  return [tag, value](RawTiff& tiff, int d) { tiff.Set(d, tag, {value}); };
}

struct LayoutCase {
  std::string name;
  std::function<PageRecipe()> page;
  Damage damage;
  // Empty: the page is repaired; else a part of the reason both tools give.
  std::string refusal;
  // libtiff 4.5 itself cannot read this damage in a BigTIFF directory.
  bool classic_only = false;
};

struct Form {
  std::string name;
  const char* mode;  // libtiff's open mode for writing
  bool multi_page;   // the damaged page is the second of three
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const Form& f, std::ostream* out) { *out << f.name; }

std::vector<LayoutCase> Cases() {
  return {
      // Ten strips of 10 rows tagged RowsPerStrip 3 or 50: smaller or larger than the strips.
      {"ramp_rps3_none", [] { return GrayRamp(COMPRESSION_NONE, 10); }, SetRowsPerStrip(3), ""},
      {"ramp_rps3_deflate", [] { return GrayRamp(COMPRESSION_ADOBE_DEFLATE, 10); },
       SetRowsPerStrip(3), ""},
      {"ramp_rps50_none", [] { return GrayRamp(COMPRESSION_NONE, 10); }, SetRowsPerStrip(50), ""},
      {"ramp_rps50_lzw", [] { return GrayRamp(COMPRESSION_LZW, 10); }, SetRowsPerStrip(50), ""},
      // RowsPerStrip changed on pages of one or a few strips.
      {"bilevel_one_strip_rps7", [] { return Bilevel(COMPRESSION_NONE, 100); }, SetRowsPerStrip(7),
       ""},
      {"gray_four_strips_rps10", [] { return GrayRamp(COMPRESSION_NONE, 25); }, SetRowsPerStrip(10),
       ""},
      {"rgb_one_strip_rps5", [] { return Color(COMPRESSION_NONE, 100); }, SetRowsPerStrip(5), ""},
      {"g4_one_strip_rps10", [] { return Bilevel(COMPRESSION_CCITTFAX4, 100); },
       SetRowsPerStrip(10), ""},
      {"g4_four_strips_rps10", [] { return Bilevel(COMPRESSION_CCITTFAX4, 25); },
       SetRowsPerStrip(10), ""},
      // Three strips of 40 rows: 34 to 49 rows make three strips, the first strip's data says
      // which.
      {"g4_strips_of_40_rps10", [] { return Bilevel(COMPRESSION_CCITTFAX4, 40); },
       SetRowsPerStrip(10), ""},
      {"deflate_strips_of_40_rps60", [] { return GrayRamp(COMPRESSION_ADOBE_DEFLATE, 40); },
       SetRowsPerStrip(60), ""},
      // Surplus entries after the two real strips of 50 rows.
      {"deflate_duplicate_entry", [] { return Color(COMPRESSION_ADOBE_DEFLATE, 50); },
       AddStripEntry(1), ""},
      {"deflate_extra_zero_entry", [] { return Color(COMPRESSION_ADOBE_DEFLATE, 50); },
       AddStripEntry(-1), ""},
      // A third entry of its own: the first strip decodes to the stated 50 rows, so it is surplus.
      {"deflate_foreign_surplus_entry", [] { return Color(COMPRESSION_ADOBE_DEFLATE, 50); },
       AddForeignStripEntry(), ""},
      // Byte counts libtiff reads through.
      {"zero_byte_count", [] { return GrayRamp(COMPRESSION_NONE, 25); }, SetByteCount(2, 0), ""},
      {"zero_byte_count_one_strip", [] { return Color(COMPRESSION_NONE, 100); }, SetByteCount(0, 0),
       ""},
      {"tile_zero_byte_count",
       [] {
         PageRecipe recipe = Color(COMPRESSION_NONE, 100);
         recipe.tile_side = 16;
         return recipe;
       },
       SetByteCount(3, 0, TIFFTAG_TILEBYTECOUNTS), ""},
      {"last_byte_count_overstated_none", [] { return GrayRamp(COMPRESSION_NONE, 25); },
       OverstateLastByteCount(), ""},
      {"last_byte_count_overstated_deflate", [] { return Color(COMPRESSION_ADOBE_DEFLATE, 25); },
       OverstateLastByteCount(), ""},
      {"unused_plane_without_bytes", GrayWithExtraPlane, EmptySecondPlane(), ""},
      // Overstated byte counts on compressed data that is whole: the data ends before the file.
      {"last_byte_count_overstated_g4", [] { return Bilevel(COMPRESSION_CCITTFAX4, 25); },
       OverstateLastByteCount(), ""},
      {"last_byte_count_overstated_jpeg", [] { return Color(COMPRESSION_JPEG, 32); },
       OverstateLastByteCount(), ""},
      // A lone compressed strip with a byte count of 0: libtiff estimates it.
      {"zero_byte_count_one_strip_lzw", [] { return Color(COMPRESSION_LZW, 100); },
       SetByteCount(0, 0), ""},
      {"zero_byte_count_one_strip_g4", [] { return Bilevel(COMPRESSION_CCITTFAX4, 100); },
       SetByteCount(0, 0), ""},
      {"zero_byte_count_one_strip_jpeg", [] { return Color(COMPRESSION_JPEG, 100); },
       SetByteCount(0, 0), ""},
      // A table entry longer than the strips or tiles, its values intact: libtiff reads what the
      // page needs.
      {"byte_counts_entry_oversized", [] { return Color(COMPRESSION_ADOBE_DEFLATE, 25); },
       OversizeCount(TIFFTAG_STRIPBYTECOUNTS), "", true},
      {"offsets_entry_oversized", [] { return Color(COMPRESSION_ADOBE_DEFLATE, 25); },
       OversizeCount(TIFFTAG_STRIPOFFSETS), ""},
      {"tile_byte_counts_entry_oversized",
       [] {
         PageRecipe recipe = Color(COMPRESSION_LZW, 100);
         recipe.tile_side = 16;
         return recipe;
       },
       OversizeCount(TIFFTAG_TILEBYTECOUNTS), ""},
      // Beyond repair.
      {"image_length_larger_than_data", [] { return GrayRamp(COMPRESSION_NONE, 100); },
       SetTag(TIFFTAG_IMAGELENGTH, 150), "strip"},
      {"planar_on_one_contiguous_strip", [] { return Color(COMPRESSION_NONE, 100); },
       SetTag(TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE), "strips"},
      // The last strip cut short by the end of the file: its rows are not there to show.
      {"last_strip_cut_g4", [] { return Bilevel(COMPRESSION_CCITTFAX4, 25); }, CutLastStrip(),
       "the page's data is damaged: strip 3 is cut short by the end of the file"},
      {"last_strip_cut_jpeg", [] { return Color(COMPRESSION_JPEG, 32); }, CutLastStrip(),
       "the page's data is damaged: strip 3 is cut short by the end of the file"},
      {"last_strip_cut_lzw", [] { return GrayRamp(COMPRESSION_LZW, 25); }, CutLastStrip(),
       "the page's data is damaged: strip 3 is cut short by the end of the file"},
  };
}

class LayoutRepair : public ::testing::TestWithParam<std::tuple<LayoutCase, Form>> {};

TEST_P(LayoutRepair, SplitAndConvertGivesThePictureOrNamesThePage) {
  const LayoutCase& c = std::get<0>(GetParam());
  const Form& form = std::get<1>(GetParam());
  const PageRecipe page = c.page();
  if (!TIFFIsCODECConfigured(page.compression)) GTEST_SKIP() << "libtiff lacks this codec";
  TempFolder folder;
  const fs::path clean = folder / "clean.tif";
  const fs::path input = folder / "input.tif";
  std::vector<PageRecipe> pages = {page};
  if (form.multi_page) pages = {NumberedPage(1), page, NumberedPage(3)};
  const int directory = form.multi_page ? 1 : 0;
  const size_t page_number = directory + 1;
  std::string error;
  ASSERT_TRUE(WriteTiff(clean, pages, &error, form.mode)) << error;
  RawTiff tiff(ReadBytes(clean));
  c.damage(tiff, directory);
  WriteBytes(input, tiff.bytes());

  const ProgramResult split = RunSplitter(input, (folder / "p").string());
  const fs::path page_file = folder / ("p" + std::to_string(page_number) + ".tif");
  const int components = page.photometric == PHOTOMETRIC_RGB ? 3 : 1;
  if (!c.refusal.empty()) {
    EXPECT_EQ(split.exit_code, 1) << split.stderr_text;
    const std::string line = "page " + std::to_string(page_number) + ": ";
    EXPECT_EQ(split.stderr_text.rfind(line, 0), 0u) << split.stderr_text;
    EXPECT_NE(split.stderr_text.find(c.refusal), std::string::npos) << split.stderr_text;
    EXPECT_FALSE(fs::exists(page_file));
    EXPECT_EQ(fs::exists(folder / "p1.tif"), form.multi_page);
    if (!form.multi_page) {
      const ProgramResult convert = RunConverter({"-q", "95", "-out", "jpeg", input.string()});
      EXPECT_EQ(convert.exit_code, 1);
      EXPECT_NE(convert.stderr_text.find(c.refusal), std::string::npos) << convert.stderr_text;
      EXPECT_FALSE(fs::exists(folder / "input.jpg"));
    }
    return;
  }

  ASSERT_EQ(split.exit_code, 0) << split.stderr_text;
  EXPECT_EQ(split.stderr_text, "");
  ASSERT_TRUE(fs::exists(page_file));
  ExpectNoHoles(page_file);
  const std::vector<uint8_t> reference = LibtiffPixels(clean, directory, components);
  ASSERT_EQ(reference.size(), size_t{page.width} * page.height * components);

  const ProgramResult convert = RunConverter({"-q", "95", "-out", "jpeg", page_file.string()});
  ASSERT_EQ(convert.exit_code, 0) << convert.stderr_text;
  ExpectMatches(page_file.parent_path() / page_file.stem().concat(".jpg"), reference, page.width,
                page.height, components, "the page file");
  if (!form.multi_page) {
    // The converter alone repairs the original the same way.
    const ProgramResult direct = RunConverter({"-q", "95", "-out", "jpeg", input.string()});
    ASSERT_EQ(direct.exit_code, 0) << direct.stderr_text;
    ExpectMatches(folder / "input.jpg", reference, page.width, page.height, components,
                  "the original");
  }
}

// Every case in every form, but for damage that libtiff itself cannot read in BigTIFF.
std::vector<std::tuple<LayoutCase, Form>> CasesInForms() {
  const Form forms[] = {Form{"le_classic", "wl", false}, Form{"be_classic", "wb", false},
                        Form{"le_bigtiff", "w8l", false},
                        Form{"be_bigtiff_page_2_of_3", "w8b", true},
                        Form{"le_classic_page_2_of_3", "wl", true}};
  std::vector<std::tuple<LayoutCase, Form>> all;
  for (const LayoutCase& c : Cases()) {
    for (const Form& form : forms) {
      if (c.classic_only && std::strchr(form.mode, '8') != nullptr) continue;
      all.emplace_back(c, form);
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Pages, LayoutRepair, ::testing::ValuesIn(CasesInForms()),
                         [](const auto& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

// The first of three pages holds its only strip with a byte count of 0: its page file gets that
// strip's data, not the rest of the file (the other pages' data and directories) behind it.
TEST(LayoutRepairEstimate, LoneStripWithoutByteCountIsCopiedWithoutTheRestOfTheFile) {
  TempFolder folder;
  const fs::path clean = folder / "clean.tif";
  const fs::path input = folder / "input.tif";
  std::string error;
  ASSERT_TRUE(WriteTiff(
      clean,
      {Color(COMPRESSION_LZW, 100), Color(COMPRESSION_NONE, 100), Color(COMPRESSION_NONE, 100)},
      &error, "wl"))
      << error;
  RawTiff tiff(ReadBytes(clean));
  const uint64_t stored = tiff.Values(0, TIFFTAG_STRIPBYTECOUNTS).at(0);
  SetByteCount(0, 0)(tiff, 0);
  WriteBytes(input, tiff.bytes());

  const ProgramResult split = RunSplitter(input, (folder / "p").string());
  ASSERT_EQ(split.exit_code, 0) << split.stderr_text;
  const std::vector<std::vector<uint8_t>> strips = RawStrips(folder / "p1.tif");
  ASSERT_EQ(strips.size(), 1u);
  // Up to the page's directory, which libtiff may start a byte later, on a word boundary.
  EXPECT_GE(strips[0].size(), stored);
  EXPECT_LE(strips[0].size(), stored + 1);
  EXPECT_LT(fs::file_size(folder / "p1.tif"), fs::file_size(input) / 2);
}

}  // namespace
}  // namespace halcyra::splitter::testing
