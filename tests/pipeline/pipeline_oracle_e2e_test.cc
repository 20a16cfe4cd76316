// Every page through the real splitter and the real converter, as the conversion job runs them,
// judged against libtiff's own decode of that page of the input: each page is either a JPEG
// that matches it or a page named as failed. Inputs: libtiff's test images and generated files
// (every pixel kind, wrong and surplus strip entries, shared strips, damaged directories, both
// byte orders, classic and BigTIFF, mixed pages).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "jpeg_probe.h"
#include "page_kinds.h"
#include "pipeline_run.h"
#include "run_program.h"
#include "temp_folder.h"
#include "test_pattern.h"
#include "tiff_editor.h"
#include "tiff_fixture.h"

namespace halcyra::pipeline::testing {
namespace {

namespace fs = std::filesystem;
using converter::testing::ColorAt;
using converter::testing::ReadBytes;
using converter::testing::TempFolder;
using converter::testing::WriteBytes;
using converter::testing::WriteTiff;

// The job's default quality.
constexpr int kQuality = 90;

// Every page judged in this run, for the closing line.
PipelineReport& RunTotals() {
  static PipelineReport totals;
  return totals;
}

class RunSummary : public ::testing::Environment {
 public:
  void TearDown() override {
    const PipelineReport& t = RunTotals();
    std::cout << "pipeline run: " << t.pages.size() << " pages: " << t.Count(Outcome::kMatched)
              << " matched, " << t.Count(Outcome::kNamedFailure) << " named failures, "
              << t.Count(Outcome::kUnreferenced) << " without a libtiff reference, "
              << t.Count(Outcome::kMismatch) + t.Count(Outcome::kVanished) << " mismatches\n";
  }
};
[[maybe_unused]] ::testing::Environment* const kRunSummary =
    ::testing::AddGlobalTestEnvironment(new RunSummary);

#ifdef HALCYRA_PROGRAM
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text's last line, without its end.
std::string LastLine(const std::string& text) {
  const std::string body =
      !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
  const size_t end = body.rfind('\n');
  return end == std::string::npos ? body : body.substr(end + 1);
}

// The same input through `halcyra --convert`, as a script runs it: a page the tools named as
// failed has no JPEG, and the run names its input as failed; exit status 0 only when every page
// came out with no warning, and then the input's line counts them and stderr is empty.
void ExpectConvertNamesWhatFailed(const fs::path& input, const PipelineReport& report) {
  const TempFolder folder;
  const fs::path place = folder / "convert";
  fs::create_directories(place);
  const fs::path out = place / "out";
  const converter::testing::ProgramResult run = converter::testing::RunProgramIn(
      {place, {}, "said.txt"}, {HALCYRA_PROGRAM, "--convert", "--output", out.string(), "--quality",
                                std::to_string(kQuality), "--jobs", "1", input.string()});
  const std::string said = ReadText(place / "said.txt");
  const std::string context = "status " + std::to_string(run.exit_code) + "\nstdout:\n" + said +
                              "\nstderr:\n" + run.stderr_text;
  int jpegs = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(out, error)) {
    if (entry.path().extension() == ".jpg") ++jpegs;
  }
  const std::string name = input.string();
  const bool named_failed = run.stderr_text.find(name + ": failed") != std::string::npos;
  const bool warned = said.find("warning: ") != std::string::npos;
  ASSERT_TRUE(run.exit_code == 0 || run.exit_code == 1) << context;
  // Every page the oracle found failed, or missing among the JPEGs, is named.
  const int failed_pages = report.Count(Outcome::kNamedFailure);
  if (failed_pages > 0 && jpegs < static_cast<int>(report.pages.size())) {
    EXPECT_TRUE(named_failed) << context;
  }
  if (run.exit_code == 0) {
    EXPECT_EQ(run.stderr_text, "") << context;
    EXPECT_FALSE(warned) << context;
    EXPECT_NE(
        said.find(name + ": " + std::to_string(jpegs) + (jpegs == 1 ? " page\n" : " pages\n")),
        std::string::npos)
        << context;
    EXPECT_EQ(LastLine(said).rfind("Done. ", 0), 0u) << context;
  } else {
    EXPECT_TRUE(named_failed || warned) << context;
    EXPECT_NE(LastLine(said).rfind("Done. ", 0), 0u) << context;
  }
}
#endif

// With `delivered`, every page must also come out as a matching JPEG: none may be named.
void ExpectEveryPageRightOrNamed(const std::string& name, const fs::path& input,
                                 const std::optional<fs::path>& truth, const fs::path& work,
                                 bool delivered = false) {
  const PipelineReport report = RunPipeline(input, truth, kQuality, work);
  std::cout << "pipeline " << name << ": " << report.Summary() << "\n";
  RunTotals().pages.insert(RunTotals().pages.end(), report.pages.begin(), report.pages.end());
  EXPECT_EQ(report.Count(Outcome::kMismatch), 0) << report.Summary();
  EXPECT_EQ(report.Count(Outcome::kVanished), 0) << report.Summary();
  if (delivered) {
    EXPECT_EQ(report.Count(Outcome::kMatched), static_cast<int>(report.pages.size()))
        << report.Summary();
  }
#ifdef HALCYRA_PROGRAM
  ExpectConvertNamesWhatFailed(input, report);
#endif
}

// ---- libtiff's test images, and the fuzz target's finds ----

std::vector<fs::path> TiffFiles(const fs::path& root, bool any_name) {
  std::vector<fs::path> files;
  std::error_code error;
  if (root.empty() || !fs::is_directory(root, error)) return files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root, error)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (any_name || ext == ".tif" || ext == ".tiff"))
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> CorpusFiles() { return TiffFiles(LIBTIFF_CORPUS_DIR, false); }

std::string TestName(const fs::path& file, const fs::path& root) {
  std::string name = fs::relative(file, root).string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class LibtiffCorpusTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(LibtiffCorpusTest, EveryPageRightOrNamed) {
  TempFolder folder;
  ExpectEveryPageRightOrNamed(TestName(GetParam(), LIBTIFF_CORPUS_DIR), GetParam(), std::nullopt,
                              folder.path());
}

INSTANTIATE_TEST_SUITE_P(Files, LibtiffCorpusTest, ::testing::ValuesIn(CorpusFiles()),
                         [](const auto& info) { return TestName(info.param, LIBTIFF_CORPUS_DIR); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LibtiffCorpusTest);

// The inputs the pipeline fuzz target found wrong, through the real programs.
class FuzzFindTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(FuzzFindTest, EveryPageRightOrNamed) {
  TempFolder folder;
  ExpectEveryPageRightOrNamed(TestName(GetParam(), FUZZ_REGRESSIONS_DIR), GetParam(), std::nullopt,
                              folder.path());
}

INSTANTIATE_TEST_SUITE_P(Regressions, FuzzFindTest,
                         ::testing::ValuesIn(TiffFiles(FUZZ_REGRESSIONS_DIR, true)),
                         [](const auto& info) {
                           return TestName(info.param, FUZZ_REGRESSIONS_DIR);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzFindTest);

TEST(LibtiffCorpus, IsThere) {
  if (CorpusFiles().empty()) GTEST_SKIP() << "no libtiff test images at '" LIBTIFF_CORPUS_DIR "'";
  SUCCEED();
}

// ---- generated inputs ----

struct Variant {
  std::string name;
  std::vector<PageRecipe> pages;
  const char* mode = "w";
  // Damage done to the written file; false when the file does not have what it changes.
  std::function<bool(TiffEditor&)> damage = nullptr;
  // The pages as made, when the damage left every pixel byte in place: their libtiff decode is
  // then a reference too (libtiff itself may not read the damaged page right).
  std::vector<PageRecipe> truth = {};
  // Every page must be delivered (libtiff reads each exactly), none named.
  bool delivered = false;
  // libtiff 4.5 cannot read the damage in a BigTIFF directory: classic forms only.
  bool classic_only = false;
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

PageRecipe Rows(PageRecipe recipe, uint32_t rows_per_strip) {
  recipe.rows_per_strip = rows_per_strip;
  return recipe;
}

// The test pattern in inverted colours: a page that differs from Rgb8's.
PageRecipe Inverted(PageRecipe recipe) {
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
    for (int i = 0; i < 3; ++i) s[i] = 255 - ColorAt(x, y)[i];
  };
  return recipe;
}

std::vector<PageRecipe> Mixed() {
  return {KindNamed("bilevel_g4"),
          KindNamed("jpeg_strips"),
          KindNamed("palette8"),
          KindNamed("gray16"),
          KindNamed("rgba_associated"),
          KindNamed("rgb8_tiled_partial"),
          KindNamed("ycbcr_subsampled_2x2")};
}

// A surplus third strip entry on a 100-row Deflate page of two 50-row strips: written as 150
// rows, then cut to 100, the third entry set by `third`.
Variant Surplus(const std::string& name, bool duplicate) {
  Variant v;
  v.name = name;
  v.pages = {Rows(Rgb8(COMPRESSION_ADOBE_DEFLATE, 48, 150), 50)};
  v.truth = {Rows(Rgb8(COMPRESSION_ADOBE_DEFLATE, 48, 100), 50)};
  v.damage = [duplicate](TiffEditor& e) {
    const auto offset = e.Get(0, TIFFTAG_STRIPOFFSETS, 1);
    const auto count = e.Get(0, TIFFTAG_STRIPBYTECOUNTS, 1);
    return offset && count && e.Set(0, TIFFTAG_IMAGELENGTH, 0, 100) &&
           e.Set(0, TIFFTAG_STRIPOFFSETS, 2, duplicate ? *offset : 0) &&
           e.Set(0, TIFFTAG_STRIPBYTECOUNTS, 2, duplicate ? *count : 0);
  };
  return v;
}

// Sets RowsPerStrip of directory `dir`.
std::function<bool(TiffEditor&)> SetRowsPerStrip(int dir, uint32_t rows) {
  return [=](TiffEditor& e) { return e.Set(dir, TIFFTAG_ROWSPERSTRIP, 0, rows); };
}

// Damage to the layout of a page's strips, each kept as made where the pixel bytes are all there.
std::vector<Variant> LayoutVariants() {
  std::vector<Variant> v;
  const auto same = [&v]() -> Variant& {
    v.back().truth = v.back().pages;
    return v.back();
  };
  // RowsPerStrip 3 on ten strips of 10 rows.
  v.push_back({"rows_per_strip_smaller_gray_none", {Rows(Gray8(COMPRESSION_NONE, 16, 100), 10)}});
  v.back().damage = SetRowsPerStrip(0, 3);
  same();
  v.push_back({"rows_per_strip_smaller_deflate_page2",
               {Rgb8(COMPRESSION_NONE), Rows(Gray8(COMPRESSION_ADOBE_DEFLATE, 16, 100), 10),
                Rgb8(COMPRESSION_LZW)}});
  v.back().damage = SetRowsPerStrip(1, 3);
  same();
  // RowsPerStrip changed on pages of one strip or two.
  const std::vector<std::pair<std::string, PageRecipe>> few = {
      {"bilevel_none_one_strip", Rows(Bilevel(COMPRESSION_NONE), 32)},
      {"gray_none_one_strip", Rows(Gray8(COMPRESSION_NONE), 32)},
      {"rgb_none_one_strip", Rows(Rgb8(COMPRESSION_NONE), 32)},
      {"bilevel_g4_one_strip", Rows(Bilevel(COMPRESSION_CCITTFAX4), 32)},
      {"rgb_none_two_strips", Rows(Rgb8(COMPRESSION_NONE), 16)},
  };
  for (const auto& [name, recipe] : few) {
    v.push_back({"rows_per_strip_smaller_" + name, {recipe}});
    v.back().damage = SetRowsPerStrip(0, 5);
    same();
    v.push_back({"rows_per_strip_larger_" + name, {recipe}});
    v.back().damage = SetRowsPerStrip(0, 1000);
    same();
  }
  v.push_back(Surplus("surplus_duplicate_strip_deflate", true));
  v.push_back(Surplus("surplus_zero_strip_deflate", false));
  // One byte count of 0 whose offset is intact.
  v.push_back({"zero_byte_count_none", {Rows(Rgb8(COMPRESSION_NONE), 8)}});
  v.back().damage = [](TiffEditor& e) { return e.Set(0, TIFFTAG_STRIPBYTECOUNTS, 1, 0); };
  same();
  // The last byte count reaches past the end of the file.
  const auto overstate = [](int dir) {
    return [dir](TiffEditor& e) {
      const uint64_t last = e.Count(dir, TIFFTAG_STRIPBYTECOUNTS) - 1;
      const auto offset = e.Get(dir, TIFFTAG_STRIPOFFSETS, last);
      return offset && e.Set(dir, TIFFTAG_STRIPBYTECOUNTS, last, e.size() - *offset + 100);
    };
  };
  v.push_back({"last_byte_count_overstated", {Rows(Rgb8(COMPRESSION_NONE), 8)}});
  v.back().damage = overstate(0);
  same();
  v.push_back({"last_byte_count_overstated_page3",
               {Gray8(COMPRESSION_NONE), Gray8(COMPRESSION_LZW), Rows(Rgb8(COMPRESSION_NONE), 8)}});
  v.back().damage = overstate(2);
  same();
  // ImageLength beyond the data: the missing rows are not there to show.
  v.push_back({"image_length_larger_none", {Rows(Gray8(COMPRESSION_NONE), 32)}});
  v.back().damage = [](TiffEditor& e) { return e.Set(0, TIFFTAG_IMAGELENGTH, 0, 64); };
  v.push_back({"image_length_larger_page2",
               {Rgb8(COMPRESSION_LZW), Rows(Gray8(COMPRESSION_NONE), 32), Rgb8(COMPRESSION_NONE)}});
  v.back().damage = [](TiffEditor& e) { return e.Set(1, TIFFTAG_IMAGELENGTH, 0, 64); };
  // PlanarConfiguration 2 on one contiguous strip.
  v.push_back({"planar_separate_on_contiguous_strip", {Rows(Rgb8(COMPRESSION_NONE), 32)}});
  v.back().damage = [](TiffEditor& e) { return e.Set(0, TIFFTAG_PLANARCONFIG, 0, 2); };
  // A planar page whose unspecified extra plane has no bytes.
  {
    PageRecipe rgba = Rows(KindNamed("rgba_unassociated"), 32);
    rgba.compression = COMPRESSION_NONE;
    rgba.planar = PLANARCONFIG_SEPARATE;
    v.push_back({"extra_plane_without_bytes", {rgba}});
    v.back().damage = [](TiffEditor& e) {
      return e.Set(0, TIFFTAG_EXTRASAMPLES, 0, EXTRASAMPLE_UNSPECIFIED) &&
             e.Set(0, TIFFTAG_STRIPOFFSETS, 3, 0) && e.Set(0, TIFFTAG_STRIPBYTECOUNTS, 3, 0);
    };
  }
  // Pages 2 and 3 point at page 1's strips.
  {
    const PageRecipe first = Rgb8(COMPRESSION_LZW);
    v.push_back({"shared_strips_lzw", {first, Inverted(first), Inverted(first)}});
    v.back().truth = {first, first, first};
    v.back().damage = [](TiffEditor& e) {
      const uint64_t strips = e.Count(0, TIFFTAG_STRIPOFFSETS);
      for (int dir = 1; dir <= 2; ++dir) {
        if (e.Count(dir, TIFFTAG_STRIPOFFSETS) != strips) return false;
        for (uint64_t i = 0; i < strips; ++i) {
          if (!e.Set(dir, TIFFTAG_STRIPOFFSETS, i, *e.Get(0, TIFFTAG_STRIPOFFSETS, i)) ||
              !e.Set(dir, TIFFTAG_STRIPBYTECOUNTS, i, *e.Get(0, TIFFTAG_STRIPBYTECOUNTS, i)))
            return false;
        }
      }
      return true;
    };
  }
  // Damaged directories in a file of three pages.
  const std::vector<PageRecipe> three = {Rgb8(COMPRESSION_LZW), Gray8(COMPRESSION_NONE),
                                         Bilevel(COMPRESSION_CCITTFAX4)};
  v.push_back({"strip_outside_file_page2", three});
  v.back().damage = [](TiffEditor& e) {
    return e.Set(1, TIFFTAG_STRIPOFFSETS, 0, e.size() + 4096);
  };
  v.push_back({"next_directory_outside_file", three});
  v.back().damage = [](TiffEditor& e) { return e.SetNext(1, e.size() + 4096); };
  v.push_back({"directory_loop_to_first", three});
  v.back().damage = [](TiffEditor& e) { return e.SetNext(2, e.Directories()[0]); };
  v.push_back({"unknown_compression_page2", three});
  v.back().damage = [](TiffEditor& e) { return e.Set(1, TIFFTAG_COMPRESSION, 0, 12345); };
  v.push_back({"width_zero_page2", three});
  v.back().damage = [](TiffEditor& e) { return e.Set(1, TIFFTAG_IMAGEWIDTH, 0, 0); };
  return v;
}

// Damage to the pixel data, and byte counts libtiff reads through.
std::vector<Variant> DataVariants() {
  std::vector<Variant> v;
  const std::vector<std::pair<std::string, PageRecipe>> kinds = {
      {"g4", Rows(Bilevel(COMPRESSION_CCITTFAX4, 48, 64), 16)},
      {"jpeg", Rows(Rgb8(COMPRESSION_JPEG, 48, 64), 16)},
      {"lzw", Rows(Gray8(COMPRESSION_LZW, 48, 64), 16)},
      {"deflate", Rows(Rgb8(COMPRESSION_ADOBE_DEFLATE, 48, 64), 16)},
  };
  // Page 2's last strip moved to the end of the file and cut there to its first half, its byte
  // count still stating the whole: an interrupted copy. Its rows are not there to show.
  const auto cut_last_strip = [](TiffEditor& e) {
    const uint64_t last = e.Count(1, TIFFTAG_STRIPOFFSETS) - 1;
    const auto offset = e.Get(1, TIFFTAG_STRIPOFFSETS, last);
    const auto count = e.Get(1, TIFFTAG_STRIPBYTECOUNTS, last);
    if (!offset || !count) return false;
    const uint64_t moved = e.AppendCopy(*offset, *count / 2);
    return moved != 0 && e.Set(1, TIFFTAG_STRIPOFFSETS, last, moved);
  };
  // One byte inverted in the middle of page 2's first strip.
  const auto flip_byte = [](TiffEditor& e) {
    const auto offset = e.Get(1, TIFFTAG_STRIPOFFSETS, 0);
    const auto count = e.Get(1, TIFFTAG_STRIPBYTECOUNTS, 0);
    return offset && count && *count > 8 && e.Flip(*offset + *count / 2);
  };
  for (const auto& [name, recipe] : kinds) {
    v.push_back({"cut_last_strip_" + name, {Rgb8(COMPRESSION_LZW), recipe}});
    v.back().damage = cut_last_strip;
    v.push_back({"flipped_byte_" + name, {Rgb8(COMPRESSION_LZW), recipe}});
    v.back().damage = flip_byte;
  }
  // A lone compressed strip whose byte count is 0: libtiff estimates it and reads the page.
  for (const auto& [name, recipe] : kinds) {
    v.push_back({"zero_byte_count_one_strip_" + name, {Rows(recipe, 64), Gray8(COMPRESSION_NONE)}});
    v.back().damage = [](TiffEditor& e) { return e.Set(0, TIFFTAG_STRIPBYTECOUNTS, 0, 0); };
    v.back().truth = v.back().pages;
    v.back().delivered = true;
  }
  // A table entry that claims 7175 values for the page's few, its values intact: libtiff reads
  // those the page needs.
  const auto oversize = [](uint16_t tag) {
    return [tag](TiffEditor& e) { return e.SetCount(0, tag, 7175); };
  };
  PageRecipe tiled = Rgb8(COMPRESSION_LZW, 48, 64);
  tiled.tile_side = 16;
  const std::vector<std::tuple<std::string, PageRecipe, uint16_t, bool>> oversized = {
      {"byte_counts_entry_oversized", kinds[3].second, TIFFTAG_STRIPBYTECOUNTS, true},
      {"offsets_entry_oversized", kinds[3].second, TIFFTAG_STRIPOFFSETS, false},
      {"tile_byte_counts_entry_oversized", tiled, TIFFTAG_TILEBYTECOUNTS, true},
  };
  for (const auto& [name, recipe, tag, classic_only] : oversized) {
    v.push_back({name, {recipe, Rgb8(COMPRESSION_NONE)}});
    v.back().damage = oversize(tag);
    v.back().truth = v.back().pages;
    v.back().delivered = true;
    v.back().classic_only = classic_only;
  }
  return v;
}

std::vector<Variant> Variants() {
  std::vector<Variant> v;
  for (const PageKind& kind : PageKinds()) v.push_back({"kind_" + kind.name, {kind.recipe}});
  // Both byte orders, classic and BigTIFF.
  const std::vector<std::pair<std::string, const char*>> forms = {
      {"le", "w"}, {"be", "wb"}, {"bigtiff_le", "w8"}, {"bigtiff_be", "wb8"}};
  for (const auto& [suffix, mode] : forms) v.push_back({"mixed_pages_" + suffix, Mixed(), mode});
  std::vector<Variant> damaged = LayoutVariants();
  for (const Variant& data : DataVariants()) damaged.push_back(data);
  for (const Variant& layout : damaged) {
    for (const auto& [suffix, mode] : {forms[0], forms[3]}) {
      if (layout.classic_only && suffix != "le") continue;
      Variant form = layout;
      form.name += "_" + suffix;
      form.mode = mode;
      v.push_back(form);
    }
  }
  return v;
}

class GeneratedInputTest : public ::testing::TestWithParam<Variant> {};

TEST_P(GeneratedInputTest, EveryPageRightOrNamed) {
  const Variant& variant = GetParam();
  TempFolder folder;
  std::string error;
  const fs::path input = folder / "input.tif";
  ASSERT_TRUE(WriteTiff(input, variant.pages, &error, variant.mode)) << error;
  if (variant.damage) {
    TiffEditor editor(ReadBytes(input));
    ASSERT_TRUE(editor.ok());
    ASSERT_TRUE(variant.damage(editor)) << "the file has no entry to damage";
    WriteBytes(input, editor.bytes());
  }
  std::optional<fs::path> truth;
  if (!variant.truth.empty()) {
    truth = folder / "truth.tif";
    ASSERT_TRUE(WriteTiff(*truth, variant.truth, &error, variant.mode)) << error;
  }
  ExpectEveryPageRightOrNamed(variant.name, input, truth, folder / "work", variant.delivered);
}

INSTANTIATE_TEST_SUITE_P(Inputs, GeneratedInputTest, ::testing::ValuesIn(Variants()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace halcyra::pipeline::testing
