// What callers rely on: the exit status, the output name, one line on stderr
// naming the file and the reason, and never a partial output file.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "jpeg_probe.h"
#include "press_profile_reference.h"
#include "run_program.h"
#include "temp_folder.h"
#include "tiff_fixture.h"
#include "tiff_patch.h"

namespace halcyra::converter::testing {
namespace {

namespace fs = std::filesystem;

PageRecipe SmallRgb() {
  PageRecipe recipe;
  recipe.compression = COMPRESSION_LZW;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) {
    s[0] = x * 5;
    s[1] = y * 7;
    s[2] = 128;
  };
  return recipe;
}

void WriteSmallTiff(const fs::path& path) {
  std::string error;
  ASSERT_TRUE(WriteTiff(path, {SmallRgb()}, &error)) << error;
}

ProgramResult Convert(const fs::path& input) {
  return RunConverter({"-q", "85", "-out", "jpeg", input.string()});
}

// Failure: non-zero, exactly one line naming the file and containing `reason`.
void ExpectRefused(const ProgramResult& run, const fs::path& input, const std::string& reason) {
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.exit_code, -1) << "crashed";
  const std::vector<std::string> lines = Lines(run.stderr_text);
  ASSERT_EQ(lines.size(), 1u) << run.stderr_text;
  EXPECT_NE(lines[0].find(input.string()), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
}

TEST(ContractTest, OutputNameIsTheNameUpToTheFirstDot) {
  // The longest name a file system allows still leaves room for the hidden temporary name.
  const std::string longest(251, 'n');
  const struct {
    std::string input;
    std::string output;
  } cases[] = {{"a.b.tif", "a.jpg"},
               {"scan", "scan.jpg"},
               {"page.TIF", "page.jpg"},
               {longest + ".tif", longest + ".jpg"}};
  for (const auto& c : cases) {
    TempFolder folder;
    WriteSmallTiff(folder / c.input);
    const ProgramResult run = Convert(folder / c.input);
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    EXPECT_EQ(run.stderr_text, "");
    std::vector<std::string> expected{c.input, c.output};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Names(), expected) << c.input;
    EXPECT_TRUE(DecodeJpegFile(folder / c.output).ok);
  }
}

TEST(ContractTest, InputIsNeverModifiedAndAnOldOutputIsReplaced) {
  TempFolder folder;
  WriteSmallTiff(folder / "p.tif");
  WriteBytes(folder / "p.jpg", {'o', 'l', 'd'});
  const std::vector<uint8_t> before = ReadBytes(folder / "p.tif");
  ASSERT_EQ(Convert(folder / "p.tif").exit_code, 0);
  EXPECT_EQ(ReadBytes(folder / "p.tif"), before);
  const DecodedJpeg jpeg = DecodeJpegFile(folder / "p.jpg");
  ASSERT_TRUE(jpeg.ok) << jpeg.error;
  EXPECT_EQ(jpeg.width, 48u);
}

TEST(ContractTest, RefusesBadInputsCleanly) {
  const std::vector<uint8_t> jpeg = EncodeRgbJpeg(16, 16, std::vector<uint8_t>(16 * 16 * 3, 90));
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;
  } cases[] = {
      {"photo.tif", [&](const fs::path& p) { WriteBytes(p, jpeg); }, "not a TIFF file"},
      {"empty.tif", [](const fs::path& p) { WriteBytes(p, {}); }, "empty file"},
      {"cut.tif",
       [](const fs::path& p) {
         WriteSmallTiff(p);
         std::vector<uint8_t> bytes = ReadBytes(p);
         bytes.resize(bytes.size() / 3);
         WriteBytes(p, bytes);
       },
       "truncated"},
      {"folder.tif", [](const fs::path& p) { fs::create_directory(p); }, "directory"},
      {"missing.tif", [](const fs::path&) {}, "no such file"},
      {"wide.tif",
       [](const fs::path& p) {
         PageRecipe recipe;
         recipe.width = 70000;
         recipe.height = 20;
         recipe.rows_per_strip = 20;
         recipe.photometric = PHOTOMETRIC_MINISWHITE;
         recipe.samples = 1;
         recipe.bits = 1;
         recipe.compression = COMPRESSION_CCITTFAX4;
         recipe.pixel = [](uint32_t, uint32_t, double* s) { s[0] = 0; };
         std::string error;
         ASSERT_TRUE(WriteTiff(p, {recipe}, &error)) << error;
       },
       "page is 70000 x 20 pixels; JPEG allows at most 65535 per side"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    c.make(folder / c.name);
    const std::vector<std::string> before = folder.Names();
    ExpectRefused(Convert(folder / c.name), folder / c.name, c.reason);
    EXPECT_EQ(folder.Names(), before) << "left something behind";
  }
}

TEST(ContractTest, DataPastTheEndFailsMidPageWithNoPartialOutput) {
  // Many strips, the later ones pointing past the end of the file: the encoder
  // has written part of the JPEG when decoding fails.
  TempFolder folder;
  PageRecipe recipe = SmallRgb();
  recipe.width = 256;
  recipe.height = 256;
  recipe.compression = COMPRESSION_NONE;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = s[1] = s[2] = (x ^ y) & 255; };
  std::string error;
  ASSERT_TRUE(WriteTiff(folder / "big.tif", {recipe}, &error)) << error;
  std::vector<uint8_t> bytes = ReadBytes(folder / "big.tif");
  ASSERT_TRUE(PatchLongArray(&bytes, TIFFTAG_STRIPOFFSETS, 24,
                             static_cast<uint32_t>(bytes.size() + 100000)));
  WriteBytes(folder / "big.tif", bytes);
  ExpectRefused(Convert(folder / "big.tif"), folder / "big.tif", "truncated");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"big.tif"}));
}

TEST(ContractTest, UnwritableFolderIsRefusedWithNoOutput) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows folder has no write permission to take away (wine keeps no ACLs)";
#else
  TempFolder folder;
  WriteSmallTiff(folder / "p.tif");
  fs::permissions(folder / "p.tif",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  ProgramResult run;
  TempFolder bin;
  if (geteuid() == 0) {
    // Root writes anywhere; nobody (65534) cannot write a root-owned 0755
    // folder. A copy of the program keeps the build tree's permissions out of it.
    fs::copy_file(ConverterPath(), bin / "nconvert");
    run = RunProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                      (bin / "nconvert").string(), "-q", "85", "-out", "jpeg",
                      (folder / "p.tif").string()});
  } else {
    fs::permissions(folder.path(), fs::perms::owner_write, fs::perm_options::remove);
    run = Convert(folder / "p.tif");
    fs::permissions(folder.path(), fs::perms::owner_write, fs::perm_options::add);
  }
  ExpectRefused(run, folder / "p.tif", "cannot write to the folder");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"p.tif"}));
#endif
}

TEST(ContractTest, NeverWritesOverItsOwnInput) {
  // A TIFF named like its own output: converting would replace the input.
  TempFolder folder;
  WriteSmallTiff(folder / "scan.jpg");
  const std::vector<uint8_t> before = ReadBytes(folder / "scan.jpg");
  ExpectRefused(Convert(folder / "scan.jpg"), folder / "scan.jpg", "would replace the input");
  EXPECT_EQ(ReadBytes(folder / "scan.jpg"), before);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"scan.jpg"}));
}

TEST(ContractTest, UnknownArgumentsGiveTheUsageLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-q", "85", "-out", "png", "x.tif"},
      {"-q", "0", "-out", "jpeg", "x.tif"},
      {"--help"},
      {"-q", "85", "-out", "jpeg", "-o", "y", "x.tif"}};
  for (const auto& args : cases) {
    const ProgramResult run = RunConverter(args);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.exit_code, -1);
    const std::vector<std::string> lines = Lines(run.stderr_text);
    ASSERT_EQ(lines.size(), 1u) << run.stderr_text;
    EXPECT_EQ(lines[0].rfind("usage: nconvert -q QUALITY -out jpeg INPUT", 0), 0u) << lines[0];
  }
}

// Serving many requests in one process gives every page exactly what a run of its own gives:
// nothing one page leaves behind (a failure, a profile, a different kind) reaches the next.
TEST(ContractTest, ServedRequestsGiveTheBytesAndWordsOfRunsOfTheirOwn) {
  TempFolder alone;
  TempFolder served;
  PageRecipe gray16 = SmallRgb();
  gray16.photometric = PHOTOMETRIC_MINISBLACK;
  gray16.samples = 1;
  gray16.bits = 16;
  gray16.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = x * 900 + y * 40; };
  PageRecipe cmyk = SmallRgb();
  cmyk.photometric = PHOTOMETRIC_SEPARATED;
  cmyk.samples = 4;
  cmyk.pixel = [](uint32_t x, uint32_t y, double* s) {
    s[0] = x * 4;
    s[1] = y * 6;
    s[2] = 30;
    s[3] = 10;
  };
  PageRecipe rotated = SmallRgb();
  rotated.orientation = ORIENTATION_RIGHTTOP;
  rotated.x_resolution = 200;
  rotated.y_resolution = 100;
  PageRecipe odd_cmyk = cmyk;
  odd_cmyk.icc = OddCmykProfile();
  // The press profile's transform is built once per process: an untagged CMYK page served after
  // others, a page with a CMYK profile of its own among them, gets the pixels of a run alone.
  const std::vector<std::pair<std::string, const PageRecipe*>> pages{
      {"a.tif", &gray16},    {"broken.tif", nullptr}, {"b.tif", &cmyk},     {"c.tif", &rotated},
      {"gone.tif", nullptr}, {"d.tif", &gray16},      {"e.tif", &odd_cmyk}, {"f.tif", &cmyk}};
  // Numbers that are not positions: the reply repeats whatever number its request carried.
  const auto number = [](size_t k) { return std::to_string(k * 7 + 40); };
  std::string requests;
  size_t sent = 0;
  for (const auto& [name, recipe] : pages) {
    for (const fs::path& folder : {alone.path(), served.path()}) {
      std::string error;
      if (recipe != nullptr) {
        ASSERT_TRUE(WriteTiff(folder / name, {*recipe}, &error)) << error;
      } else if (name == "broken.tif") {
        std::ofstream(folder / name) << "II*\0 not really";
      }
    }
    requests += number(sent++) + " out-" + name + ".txt -q 85 -out jpeg " + name + "\n";
  }
  std::vector<std::string> expected_replies;
  for (const auto& page : pages) {
    const ProgramResult run = RunProgramIn(
        {alone.path(), {}, {}}, {ConverterPath(), "-q", "85", "-out", "jpeg", page.first});
    expected_replies.push_back(number(expected_replies.size()) + " status " +
                               std::to_string(run.exit_code));
    std::ofstream(alone.path() / ("out-" + page.first + ".txt"), std::ios::binary)
        << run.stderr_text;
  }
  // A line without its number is no request: nothing runs, and no known number is answered.
  requests += "words.txt -q 85 -out jpeg a.tif\n";
  expected_replies.push_back("0 status 126 nconvert: not a request line");
  // Request lines end in LF alone, as the job writes them, on every system.
  std::ofstream(served.path() / "requests", std::ios::binary) << requests;
  const ProgramResult serve =
      RunProgramIn({served.path(), "requests", "replies"}, {ConverterPath(), "-serve"});
  ASSERT_EQ(serve.exit_code, 0) << serve.stderr_text;
  std::ifstream replies(served.path() / "replies");
  std::vector<std::string> got;
  for (std::string line; std::getline(replies, line);) got.push_back(line);
  EXPECT_EQ(got, expected_replies);
  EXPECT_FALSE(fs::exists(served.path() / "words.txt"));
  EXPECT_EQ(expected_replies[1], "47 status 1");
  for (const auto& page : pages) {
    SCOPED_TRACE(page.first);
    const std::string stem = page.first.substr(0, page.first.find('.'));
    for (const std::string& file : {stem + ".jpg", "out-" + page.first + ".txt"}) {
      ASSERT_EQ(fs::exists(alone.path() / file), fs::exists(served.path() / file)) << file;
      if (!fs::exists(alone.path() / file)) continue;
      EXPECT_EQ(ReadBytes(alone.path() / file), ReadBytes(served.path() / file)) << file;
    }
  }
}

}  // namespace
}  // namespace halcyra::converter::testing
