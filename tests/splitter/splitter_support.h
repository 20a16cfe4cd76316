#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "tiff_fixture.h"

namespace halcyra::splitter::testing {

using converter::testing::PageRecipe;
using converter::testing::ProgramResult;

// The built splitter with INPUT and PREFIX.
ProgramResult RunSplitter(const std::filesystem::path& input, const std::string& prefix);

// A page decoded by libtiff's RGBA reader (independent of the splitter); empty when libtiff
// cannot read it.
struct RgbaPage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;
};
RgbaPage ReadRgba(const std::filesystem::path& path, int directory = 0);

// Number of top-level directories libtiff finds.
int CountDirectories(const std::filesystem::path& path);

// The compressed bytes of every strip or tile of one directory, as stored.
std::vector<std::vector<uint8_t>> RawStrips(const std::filesystem::path& path, int directory = 0);

// A page of `width` x `height` whose colours depend on `page`, so pages can be told apart.
PageRecipe NumberedPage(int page, uint32_t width = 40, uint32_t height = 24);

// Writes `pages` numbered pages with libtiff (fails the test on error).
void WriteNumberedPages(const std::filesystem::path& path, int pages,
                        uint16_t compression = 1 /* none */);

// Directory offsets of a little-endian classic TIFF, by its chain.
std::vector<uint32_t> DirectoryOffsets(const std::vector<uint8_t>& bytes);

// Sets the value of the single-valued entry `tag` of the directory at `directory`.
bool PatchEntry(std::vector<uint8_t>* bytes, uint32_t directory, uint16_t tag, uint32_t value);

}  // namespace halcyra::splitter::testing
