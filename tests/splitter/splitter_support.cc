/*
 * Helpers for the splitter tests: they run the built splitter, read pages back through libtiff's
 * own decoders, build numbered fixture pages, and inspect or patch the raw bytes of a classic
 * little-endian TIFF. Every reader goes through OpenDirectory, which silences libtiff once and
 * moves to the requested directory. When that fails the handle is closed and null is returned, so
 * callers hand back an empty result rather than failing themselves. DirectoryOffsets and
 * PatchEntry work on a byte image: each directory is a 2-byte entry count followed by 12-byte
 * entries.
 */
#include "splitter_support.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include "test_pattern.h"

namespace halcyra::splitter::testing {
namespace {

// Reads `size` bytes little-endian from `at`: bytes 0x34 0x12 with size 2 give 0x1234. vector::at
// throws std::out_of_range when reading past the end.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | b.at(at + i);
  return value;
}

// Quiet libtiff: the splitter's messages are what the tests look at.
struct Quiet {
  Quiet() {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
  }
};

TIFF* OpenDirectory(const std::filesystem::path& path, int directory) {
  // A function-local static, so the handlers are cleared once, on the first open.
  static Quiet quiet;
  TIFF* tif = converter::testing::OpenTiff(path, "r");
  if (tif != nullptr && !TIFFSetDirectory(tif, static_cast<tdir_t>(directory))) {
    TIFFClose(tif);
    return nullptr;
  }
  return tif;
}

}  // namespace

ProgramResult RunSplitter(const std::filesystem::path& input, const std::string& prefix) {
  return converter::testing::RunProgram({SPLITTER_PATH, input.string(), prefix});
}

RgbaPage ReadRgba(const std::filesystem::path& path, int directory) {
  RgbaPage page;
  TIFF* tif = OpenDirectory(path, directory);
  if (tif == nullptr) return page;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page.height);
  page.pixels.resize(size_t{page.width} * page.height);
  // On any decoding error the pixels are cleared, so the page compares unequal to a good one.
  if (!TIFFReadRGBAImage(tif, page.width, page.height, page.pixels.data(), 1)) page.pixels.clear();
  TIFFClose(tif);
  return page;
}

int CountDirectories(const std::filesystem::path& path) {
  TIFF* tif = OpenDirectory(path, 0);
  if (tif == nullptr) return 0;
  const int count = TIFFNumberOfDirectories(tif);
  TIFFClose(tif);
  return count;
}

std::vector<std::vector<uint8_t>> RawStrips(const std::filesystem::path& path, int directory) {
  std::vector<std::vector<uint8_t>> strips;
  TIFF* tif = OpenDirectory(path, directory);
  if (tif == nullptr) return strips;
  const bool tiled = TIFFIsTiled(tif);
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  for (uint32_t i = 0; i < count; ++i) {
    // TIFFGetStrileByteCount serves both strips and tiles.
    std::vector<uint8_t> bytes(TIFFGetStrileByteCount(tif, i));
    const tmsize_t size = static_cast<tmsize_t>(bytes.size());
    const tmsize_t got = tiled ? TIFFReadRawTile(tif, i, bytes.data(), size)
                               : TIFFReadRawStrip(tif, i, bytes.data(), size);
    // A short read leaves an empty entry in place, so indices still match strip numbers.
    if (got != size) bytes.clear();
    strips.push_back(std::move(bytes));
  }
  TIFFClose(tif);
  return strips;
}

PageRecipe NumberedPage(int page, uint32_t width, uint32_t height) {
  PageRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  // `page` is captured by value. It shifts the pattern by 16 * page columns and raises green by 37
  // * page modulo 256, so page 2 adds 74.
  recipe.pixel = [page](uint32_t x, uint32_t y, double* s) {
    const converter::testing::Rgb rgb = converter::testing::ColorAt(x + 16 * page, y);
    s[0] = rgb[0];
    s[1] = (rgb[1] + 37 * page) % 256;
    s[2] = rgb[2];
  };
  return recipe;
}

void WriteNumberedPages(const std::filesystem::path& path, int pages, uint16_t compression) {
  std::vector<PageRecipe> recipes;
  for (int page = 1; page <= pages; ++page) {
    recipes.push_back(NumberedPage(page));
    recipes.back().compression = compression;
  }
  std::string error;
  ASSERT_TRUE(converter::testing::WriteTiff(path, recipes, &error)) << error;
}

std::vector<uint32_t> DirectoryOffsets(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> offsets;
  // Starts from the header's offset at byte 4 and follows each directory's next pointer, which
  // sits after the entries. A directory at 8 with 10 entries has its next pointer at 8 + 2 + 120 =
  // 130. The cap stops a chain that loops.
  for (uint32_t offset = Le(bytes, 4, 4); offset != 0 && offsets.size() < 100000;) {
    offsets.push_back(offset);
    offset = Le(bytes, offset + 2 + 12 * size_t{Le(bytes, offset, 2)}, 4);
  }
  return offsets;
}

bool PatchEntry(std::vector<uint8_t>* bytes, uint32_t directory, uint16_t tag, uint32_t value) {
  const uint32_t entries = Le(*bytes, directory, 2);
  for (uint32_t e = 0; e < entries; ++e) {
    const size_t at = directory + 2 + 12 * size_t{e};
    // Only the first entry with this tag and a count of 1 is patched; its value is stored inline
    // at entry offset 8.
    if (Le(*bytes, at, 2) != tag || Le(*bytes, at + 4, 4) != 1) continue;
    // SHORT values take 2 bytes, anything else 4, written little-endian. The function returns
    // false when no entry matches.
    const int size = Le(*bytes, at + 2, 2) == TIFF_SHORT ? 2 : 4;
    for (int i = 0; i < size; ++i) (*bytes)[at + 8 + i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
  }
  return false;
}

}  // namespace halcyra::splitter::testing
