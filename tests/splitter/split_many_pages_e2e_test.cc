// More pages than three-letter suffixes could name: every page out, in text order.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jpeg_probe.h"
#include "splitter_support.h"
#include "temp_folder.h"

namespace halcyra::splitter::testing {
namespace {

using converter::testing::TempFolder;

// `pages` directories of one 16-bit gray pixel whose value is the page number, made byte by
// byte (writing them through libtiff would take longer than the split).
std::vector<uint8_t> TinyPages(int pages) {
  std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  constexpr int kEntries = 8;
  constexpr uint32_t kDirectorySize = 2 + 12 * kEntries + 4;
  for (int page = 1; page <= pages; ++page) {
    const uint32_t here = static_cast<uint32_t>(bytes.size());
    const uint32_t pixel_at = here + kDirectorySize;
    const uint32_t next = page == pages ? 0 : pixel_at + 2;
    put(kEntries, 2);
    const uint32_t entries[kEntries][3] = {
        {TIFFTAG_IMAGEWIDTH, TIFF_SHORT, 1},     {TIFFTAG_IMAGELENGTH, TIFF_SHORT, 1},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 16}, {TIFFTAG_COMPRESSION, TIFF_SHORT, 1},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1},    {TIFFTAG_STRIPOFFSETS, TIFF_LONG, pixel_at},
        {TIFFTAG_ROWSPERSTRIP, TIFF_SHORT, 1},   {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, 2}};
    for (const auto& entry : entries) {
      put(entry[0], 2);
      put(entry[1], 2);
      put(1, 4);
      put(entry[2], 4);  // a SHORT sits in the low half, little-endian
    }
    put(next, 4);
    put(static_cast<uint32_t>(page), 2);
  }
  return bytes;
}

int PixelOf(const std::filesystem::path& path) {
  TIFF* tif = converter::testing::OpenTiff(path, "r");
  if (tif == nullptr) return -1;
  uint16_t value = 0;
  const int read = TIFFReadScanline(tif, &value, 0, 0);
  TIFFClose(tif);
  return read == 1 ? value : -1;
}

TEST(SplitManyPages, TwentyThousandPagesComeOutInTextOrder) {
  constexpr int kPages = 20000;
  TempFolder folder;
  converter::testing::WriteBytes(folder / "in.tif", TinyPages(kPages));
  std::filesystem::create_directory(folder / "out");

  const ProgramResult run = RunSplitter(folder / "in.tif", (folder / "out/quenfield").string());

  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.stderr_text, "");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), static_cast<size_t>(kPages));
  for (int page = 1; page <= kPages; ++page) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "quenfield%05d.tif", page);
    ASSERT_EQ(names[page - 1], expected);
  }
  // Either side of the old 17,576-name limit, and the ends.
  for (int page : {1, 2, 9999, 17576, 17577, 19999, 20000}) {
    EXPECT_EQ(PixelOf(folder / "out" / names[page - 1]), page) << names[page - 1];
  }
}

}  // namespace
}  // namespace halcyra::splitter::testing
