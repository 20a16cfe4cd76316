// libFuzzer entry: any bytes, split as a TIFF file and each page converted, in-process, as the
// conversion job runs the two tools; every page must be a JPEG that matches libtiff's decode of
// that page of the input, or a page named as failed. A delivered mismatch or a page lost
// without a word aborts.
#include <stdlib.h>
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <regex>
#include <string>

#include "convert_error.h"
#include "encode_page.h"
#include "page_oracle.h"
#include "page_verdict.h"
#include "read/tiff_file.h"
#include "read/tiff_header.h"
#include "split_file.h"
#include "write/jpeg_sink.h"

namespace {

namespace fs = std::filesystem;
using halcyra::pipeline::testing::Outcome;
using halcyra::pipeline::testing::PageResult;

constexpr int kQuality = 90;
// Huge pages are legitimate but make each run slow; the layouts are the same at any size.
constexpr uint64_t kMaxFuzzSamples = uint64_t{4} << 20;

const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    std::string name = (fs::temp_directory_path() / "fuzz-pipeline-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) abort();
    return fs::path(name);
  }();
  return folder;
}

bool SmallEnough(const fs::path& page) {
  TIFF* tif = TIFFOpen(page.c_str(), "r");
  if (tif == nullptr) return true;
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t samples = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFClose(tif);
  return uint64_t{width} * height * (samples > 4 ? samples : 4) <= kMaxFuzzSamples;
}

// The converter's run on one page file, to memory: the JPEG, or empty with the reason.
std::vector<uint8_t> Convert(const fs::path& page, std::string* reason) {
  using namespace halcyra::converter;  // NOLINT(build/namespaces)
  try {
    std::vector<uint8_t> head(kTiffHeaderBytes);
    std::FILE* file = std::fopen(page.c_str(), "rb");
    if (file == nullptr) abort();
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    CheckTiffHeader(head.data(), head.size(), fs::file_size(page));
    const TiffFile tiff = TiffFile::OpenPath(page.string());
    JpegSink sink(nullptr);
    EncodePage(tiff, kQuality, sink);
    return sink.memory_output();
  } catch (const ConvertError& error) {
    *reason = error.what();
  } catch (const std::bad_alloc&) {
    *reason = "out of memory";
  }
  return {};
}

std::optional<std::vector<uint8_t>> ConvertAlone(const fs::path& tiff) {
  if (!SmallEnough(tiff)) return std::nullopt;
  std::string reason;
  std::vector<uint8_t> jpeg = Convert(tiff, &reason);
  if (jpeg.empty()) return std::nullopt;
  return jpeg;
}

[[noreturn]] void Fail(const PageResult& result) {
  std::fprintf(stderr, "fuzz_pipeline: page %d: %s\n", result.page, result.detail.c_str());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  const fs::path& folder = WorkFolder();
  const fs::path input = folder / "input.tif";
  const fs::path pages = folder / "pages";
  std::error_code ignored;
  fs::remove_all(pages, ignored);
  fs::create_directory(pages, ignored);
  std::FILE* file = std::fopen(input.c_str(), "wb");
  if (file == nullptr) abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  char* messages = nullptr;
  size_t messages_size = 0;
  std::FILE* errors = open_memstream(&messages, &messages_size);
  const int status = halcyra::splitter::SplitFile(input.string(), (pages / "q").string(), errors);
  std::fclose(errors);
  const std::string text(messages, messages_size);
  free(messages);

  std::map<int, fs::path> files;
  const std::regex page_file(R"(^q(\d+)\.tif$)");
  for (const fs::directory_entry& entry : fs::directory_iterator(pages)) {
    std::smatch m;
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, m, page_file)) files[std::stoi(m[1])] = entry.path();
  }
  const int count = halcyra::pipeline::testing::LibtiffPageCount(input);
  for (int page = 1; page <= count; ++page) {
    if (files.count(page) == 0) {
      const bool named = text.find("page " + std::to_string(page) + ":") != std::string::npos;
      if (status == 0 && !named) Fail({page, Outcome::kVanished, "no page file, no message"});
    }
  }
  for (const auto& [page, path] : files) {
    if (!SmallEnough(path)) continue;
    std::string reason;
    const std::vector<uint8_t> jpeg = Convert(path, &reason);
    if (jpeg.empty()) continue;  // named by the converter
    const PageResult result = halcyra::pipeline::testing::JudgeDelivered(
        page, jpeg, input, std::nullopt, kQuality, ConvertAlone, folder / "alone.tif");
    if (result.outcome == Outcome::kMismatch) Fail(result);
  }
  return 0;
}
