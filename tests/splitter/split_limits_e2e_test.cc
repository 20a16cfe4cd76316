// Inputs the splitter refuses whole, before writing any page.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "splitter_support.h"
#include "temp_folder.h"

namespace halcyra::splitter::testing {
namespace {

using converter::testing::Lines;
using converter::testing::TempFolder;

// A chain of minimal directories, one more than the splitter accepts, must be refused with a
// single stderr line and no page written.
TEST(SplitLimits, MoreDirectoriesThanLibtiffAllowsAreRefusedBeforeAnyPage) {
  // 1,048,577 directories of one entry each (19 MB): one more than libtiff's own cap.
  constexpr uint32_t kPages = 1048577;
  // Each directory is a 2-byte entry count, one 12-byte entry and a 4-byte next offset, 18 bytes,
  // so the buffer is 8 + 1048577 * 18, about 18.9 MB.
  constexpr uint32_t kDirectorySize = 2 + 12 + 4;
  std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
  bytes.reserve(8 + size_t{kPages} * kDirectorySize);
  // Appends the low `size` bytes of `value`, least significant first, to match the "II" header.
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  for (uint32_t page = 1; page <= kPages; ++page) {
    put(1, 2);
    put(256, 2), put(4, 2), put(1, 4), put(1, 4);  // ImageWidth 1
    // The next directory starts right after this 4-byte pointer, hence size + 4; the last one
    // writes 0 to end the chain.
    put(page < kPages ? static_cast<uint32_t>(bytes.size()) + 4 : 0, 4);
  }
  TempFolder folder;
  std::ofstream(folder / "in.tif", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::filesystem::create_directory(folder / "out");

  const auto input = folder / "in.tif";
  const converter::testing::ProgramResult run =
      RunSplitter(input, (folder / "out/quenfield").string());

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Lines(run.stderr_text),
            std::vector<std::string>{input.string() + ": the file holds more than 1048576 pages"});
  // The refusal must come before any page file is created.
  EXPECT_TRUE(std::filesystem::is_empty(folder / "out"));
}

}  // namespace
}  // namespace halcyra::splitter::testing
