// libFuzzer entry: any bytes, split as a TIFF file into a private folder that is emptied after
// each run.
#include <stdlib.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "split_file.h"

namespace {

// One folder per fuzzing process, made with mkdtemp on the first call and kept for every later
// run.
const std::filesystem::path& WorkFolder() {
  static const std::filesystem::path folder = [] {
    std::string name = (std::filesystem::temp_directory_path() / "fuzz-split-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) abort();
    return std::filesystem::path(name);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Null handlers stop libtiff's process-wide messages, so runs print nothing of their own.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  const std::filesystem::path& folder = WorkFolder();
  const std::filesystem::path input = folder / "input.tif";
  std::FILE* file = std::fopen(input.c_str(), "wb");
  if (file == nullptr) abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  // The splitter's reports go to /dev/null.
  std::FILE* sink = std::fopen("/dev/null", "w");
  // Output pages take the prefix "q" inside pages, which is removed and made again after each run,
  // so every input starts from an empty folder.
  halcyra::splitter::SplitFile(input.string(), (folder / "pages" / "q").string(), sink);
  std::fclose(sink);
  std::error_code ignored;
  std::filesystem::remove_all(folder / "pages", ignored);
  std::filesystem::create_directory(folder / "pages", ignored);
  return 0;
}
