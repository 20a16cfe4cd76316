// Damaged inputs: every page that can be read still comes out, every page that cannot leaves
// no file and one line on stderr, and the exit status says so.
#include <gtest/gtest.h>
#include <tiffio.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jpeg_probe.h"
#include "splitter_support.h"
#include "temp_folder.h"

namespace halcyra::splitter::testing {
namespace {

using converter::testing::Lines;
using converter::testing::ReadBytes;
using converter::testing::TempFolder;
using converter::testing::WriteBytes;

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The name of page `page`'s file under the prefix "q". Built by appending: GCC 12's optimiser
// warns falsely (-Wrestrict) on a literal added to a temporary string.
std::string PageFile(int page) {
  std::string name = "q";
  name += std::to_string(page);
  name += ".tif";
  return name;
}

// Five numbered pages of one strip each, written in `folder`/good.tif, and the same file after
// `damage` in `folder`/bad.tif. The split of bad.tif goes to `folder`/out.
struct DamagedFile {
  TempFolder folder;
  ProgramResult run;

  explicit DamagedFile(const std::function<void(std::vector<uint8_t>*)>& damage, int pages = 5) {
    std::vector<PageRecipe> recipes;
    for (int page = 1; page <= pages; ++page) {
      recipes.push_back(NumberedPage(page));
      recipes.back().rows_per_strip = recipes.back().height;
    }
    std::string error;
    EXPECT_TRUE(converter::testing::WriteTiff(folder / "good.tif", recipes, &error)) << error;
    std::vector<uint8_t> bytes = ReadBytes(folder / "good.tif");
    damage(&bytes);
    WriteBytes(folder / "bad.tif", bytes);
    std::filesystem::create_directory(folder / "out");
    run = RunSplitter(folder / "bad.tif", (folder / "out/q").string());
  }

  // Each written page holds the pixels of the good file's page of that number.
  void ExpectPages(const std::vector<int>& pages) {
    std::vector<std::string> expected;
    for (int page : pages) expected.push_back(PageFile(page));
    ASSERT_EQ(Names(folder / "out"), expected);
    for (int page : pages) {
      const RgbaPage want = ReadRgba(folder / "good.tif", page - 1);
      ASSERT_FALSE(want.pixels.empty());
      EXPECT_TRUE(ReadRgba(folder / "out" / PageFile(page)).pixels == want.pixels)
          << "page " << page;
    }
  }

  void ExpectOneLineFor(int page) {
    EXPECT_NE(run.exit_code, 0);
    const std::vector<std::string> lines = Lines(run.stderr_text);
    ASSERT_EQ(lines.size(), 1u) << run.stderr_text;
    const std::string start = "page " + std::to_string(page) + ": ";
    EXPECT_EQ(lines[0].rfind(start, 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), start.size()) << "a reason follows";
  }
};

uint32_t ThirdDirectory(const std::vector<uint8_t>& bytes) { return DirectoryOffsets(bytes).at(2); }

uint32_t EntryCount(const std::vector<uint8_t>& bytes, uint32_t directory) {
  return bytes[directory] | (bytes[directory + 1] << 8);
}

struct DamageCase {
  const char* name;
  std::function<void(std::vector<uint8_t>*)> damage;
};

class ThirdDirectoryDamaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ThirdDirectoryDamaged, PagesAfterItStillComeOut) {
  DamagedFile file(GetParam().damage);
  file.ExpectPages({1, 2, 4, 5});
  file.ExpectOneLineFor(3);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, ThirdDirectoryDamaged,
    ::testing::Values(
        // The entries are garbage; the count and the next pointer are intact.
        DamageCase{"GarbageEntries",
                   [](std::vector<uint8_t>* bytes) {
                     const uint32_t dir = ThirdDirectory(*bytes);
                     std::fill_n(bytes->begin() + dir + 2, 12 * EntryCount(*bytes, dir), 0xEE);
                   }},
        // Well-formed entries, but without the page height libtiff requires.
        DamageCase{"RequiredTagMissing",
                   [](std::vector<uint8_t>* bytes) {
                     const uint32_t dir = ThirdDirectory(*bytes);
                     for (uint32_t e = 0; e < EntryCount(*bytes, dir); ++e) {
                       uint8_t* entry = bytes->data() + dir + 2 + 12 * e;
                       if (entry[0] == (TIFFTAG_IMAGELENGTH & 0xFF) && entry[1] == 1)
                         entry[0] = 0xFF;
                     }
                   }},
        // The page's only strip lies past the end of the file.
        DamageCase{"StripPastTheEnd",
                   [](std::vector<uint8_t>* bytes) {
                     const uint32_t end = static_cast<uint32_t>(bytes->size());
                     ASSERT_TRUE(PatchEntry(bytes, ThirdDirectory(*bytes), TIFFTAG_STRIPOFFSETS,
                                            end + 1000));
                   }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

void PointLastDirectoryAt(std::vector<uint8_t>* bytes, uint32_t target) {
  const uint32_t last = DirectoryOffsets(*bytes).back();
  const size_t at = last + 2 + 12 * size_t{EntryCount(*bytes, last)};
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(target >> (8 * i));
}

TEST(SplitDamage, LoopsInTheChainGiveEveryPageOnce) {
  for (int target : {0, 1, 2}) {
    SCOPED_TRACE("the last directory points back at directory " + std::to_string(target));
    DamagedFile file(
        [target](std::vector<uint8_t>* bytes) {
          PointLastDirectoryAt(bytes, DirectoryOffsets(*bytes).at(target));
        },
        3);
    EXPECT_EQ(file.run.exit_code, 0) << file.run.stderr_text;
    EXPECT_EQ(file.run.stderr_text, "");
    file.ExpectPages({1, 2, 3});
  }
}

TEST(SplitDamage, NextPointerPastTheEndIsReported) {
  DamagedFile file(
      [](std::vector<uint8_t>* bytes) {
        PointLastDirectoryAt(bytes, static_cast<uint32_t>(bytes->size()) + 64);
      },
      3);
  file.ExpectPages({1, 2, 3});
  file.ExpectOneLineFor(4);
}

void PutLittle(std::vector<uint8_t>* bytes, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A BigTIFF file of two 4x4 grey pages whose first directory starts at offset 8, inside the
// header: its entry count is the header's own offset field. The raw chain walk refuses a
// directory there; libtiff reads it, and so the splitter falls back to libtiff's walk.
std::vector<uint8_t> DirectoryInsideHeader() {
  constexpr uint64_t kSecond = 200, kPixels = 400;
  std::vector<uint8_t> bytes = {'I', 'I', 43, 0, 8, 0, 0, 0};
  PutLittle(&bytes, 8, 8);  // the first directory's offset, read there as its 8 entries
  for (uint64_t page = 0; page < 2; ++page) {
    if (page == 1) bytes.resize(kSecond, 0);
    if (page == 1) PutLittle(&bytes, 8, 8);
    const uint64_t entries[][4] = {{256, 3, 1, 4}, {257, 3, 1, 4},
                                   {258, 3, 1, 8}, {259, 3, 1, 1},
                                   {262, 3, 1, 1}, {273, 16, 1, kPixels + 16 * page},
                                   {278, 3, 1, 4}, {279, 16, 1, 16}};
    for (const auto& entry : entries) {
      PutLittle(&bytes, entry[0], 2);
      PutLittle(&bytes, entry[1], 2);
      PutLittle(&bytes, entry[2], 8);
      PutLittle(&bytes, entry[3], 8);
    }
    PutLittle(&bytes, page == 0 ? kSecond : 0, 8);
  }
  bytes.resize(kPixels, 0);
  for (int i = 0; i < 32; ++i) bytes.push_back(static_cast<uint8_t>(i < 16 ? 10 * i : 250 - i));
  return bytes;
}

TEST(SplitDamage, DirectoryTheRawWalkRefusesIsFoundByLibtiff) {
  TempFolder folder;
  WriteBytes(folder / "in.tif", DirectoryInsideHeader());
  ASSERT_EQ(CountDirectories(folder / "in.tif"), 2);
  std::filesystem::create_directory(folder / "out");
  const ProgramResult run = RunSplitter(folder / "in.tif", (folder / "out/q").string());
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  ASSERT_EQ(Names(folder / "out"), (std::vector<std::string>{"q1.tif", "q2.tif"}));
  for (int page = 0; page < 2; ++page) {
    const RgbaPage want = ReadRgba(folder / "in.tif", page);
    ASSERT_EQ(want.pixels.size(), 16u);
    EXPECT_TRUE(ReadRgba(folder / "out" / PageFile(page + 1)).pixels == want.pixels)
        << "page " << page + 1;
  }
  EXPECT_FALSE(ReadRgba(folder / "in.tif", 0).pixels == ReadRgba(folder / "in.tif", 1).pixels);
}

TEST(SplitDamage, LibtiffLoopSamples) {
  const std::filesystem::path corpus = LIBTIFF_CORPUS_DIR;
  if (corpus.empty() || !std::filesystem::exists(corpus / "test_ifd_loop_to_first.tif"))
    GTEST_SKIP() << "libtiff's test images are not there (HALCYRA_LIBTIFF_CORPUS)";
  for (const auto& [name, pages] : std::vector<std::pair<std::string, int>>{
           {"test_ifd_loop_to_first.tif", 2}, {"test_ifd_loop_to_self.tif", 1}}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    const ProgramResult run = RunSplitter(corpus / name, (folder / "q").string());
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    ASSERT_EQ(folder.Names().size(), static_cast<size_t>(pages));
    for (int page = 1; page <= pages; ++page) {
      EXPECT_TRUE(ReadRgba(folder / PageFile(page)).pixels ==
                  ReadRgba(corpus / name, page - 1).pixels);
    }
  }
}

struct UnreadableCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;  // makes (or not) the input
};

class UnreadableInput : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableInput, OneLineNamingTheInputAndNoFiles) {
  TempFolder folder;
  const auto input = folder / "in.tif";
  GetParam().make(input);
  std::filesystem::create_directory(folder / "out");

  const ProgramResult run = RunSplitter(input, (folder / "out/q").string());

  EXPECT_EQ(run.exit_code, 1);
  const std::vector<std::string> lines = Lines(run.stderr_text);
  ASSERT_EQ(lines.size(), 1u) << run.stderr_text;
  EXPECT_EQ(lines[0].rfind(input.string() + ": ", 0), 0u) << lines[0];
  EXPECT_TRUE(Names(folder / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, UnreadableInput,
    ::testing::Values(
        UnreadableCase{"Missing", [](const std::filesystem::path&) {}},
        UnreadableCase{"NotATiff",
                       [](const std::filesystem::path& p) {
                         const std::string text = "GIF89a, not a TIFF at all\n";
                         WriteBytes(p, std::vector<uint8_t>(text.begin(), text.end()));
                       }},
        UnreadableCase{"Empty", [](const std::filesystem::path& p) { WriteBytes(p, {}); }},
        UnreadableCase{"FirstDirectoryOutsideTheFile",
                       [](const std::filesystem::path& p) {
                         WriteBytes(p, {'I', 'I', 42, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0});
                       }},
        UnreadableCase{
            "Folder",
            [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

// A file system too small for the pages: the input is refused before any page is written.
TEST(SplitDamage, PagesThatWouldNotFitAreRefusedWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "no small file system to mount under wine (a tmpfs mount needs Linux)";
#else
  TempFolder folder;
  const auto small = folder / "small";
  std::filesystem::create_directory(small);
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  std::vector<PageRecipe> pages;
  for (int page = 1; page <= 3; ++page) pages.push_back(NumberedPage(page, 120, 120));  // 43 KB
  std::string error;
  ASSERT_TRUE(converter::testing::WriteTiff(folder / "in.tif", pages, &error)) << error;

  const ProgramResult run = RunSplitter(folder / "in.tif", (small / "q").string());
  const std::vector<std::string> names = Names(small);
  umount2(small.c_str(), MNT_DETACH);

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(names, std::vector<std::string>{});
  const std::vector<std::string> lines = Lines(run.stderr_text);
  ASSERT_EQ(lines.size(), 1u) << run.stderr_text;
  EXPECT_EQ(lines[0].rfind((folder / "in.tif").string() + ": its pages need ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" MB free"), std::string::npos) << lines[0];
#endif
}

// A write that fails mid-page (here past the file-size limit, which the space check cannot
// foresee, as it cannot foresee another program filling the disk) leaves no partial file, and
// the pages after it still come out.
TEST(SplitDamage, FailedWriteLeavesNoPartialFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file-size limit to make a write fail (RLIMIT_FSIZE)";
#else
  TempFolder folder;
  const std::vector<PageRecipe> pages = {NumberedPage(1, 20, 20), NumberedPage(2, 120, 120),
                                         NumberedPage(3, 20, 20)};
  std::string error;
  ASSERT_TRUE(converter::testing::WriteTiff(folder / "in.tif", pages, &error)) << error;
  std::filesystem::create_directory(folder / "out");

  // The limit and the ignored signal pass to the splitter: its write fails with EFBIG.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = 16 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  const ProgramResult run = RunSplitter(folder / "in.tif", (folder / "out/q").string());
  std::signal(SIGXFSZ, old_handler);
  setrlimit(RLIMIT_FSIZE, &old_limit);

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Names(folder / "out"), (std::vector<std::string>{"q1.tif", "q3.tif"}));
  EXPECT_TRUE(ReadRgba(folder / "out/q1.tif").pixels == ReadRgba(folder / "in.tif", 0).pixels);
  EXPECT_TRUE(ReadRgba(folder / "out/q3.tif").pixels == ReadRgba(folder / "in.tif", 2).pixels);
  const std::vector<std::string> lines = Lines(run.stderr_text);
  ASSERT_EQ(lines.size(), 1u) << run.stderr_text;
  EXPECT_EQ(lines[0].rfind("page 2: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(std::strerror(EFBIG)), std::string::npos) << lines[0];
#endif
}

}  // namespace
}  // namespace halcyra::splitter::testing
