#include "page_space.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "input_file.h"
#include "neighbour_file/platform_file.h"

namespace halcyra::splitter {
namespace {

// A directory, its tag values (colormap, ICC profile, XMP...) and its EXIF and GPS directories.
constexpr uint64_t kDirectoryBytes = 16 * 1024;
// One strip or tile's offset and byte count, BigTIFF-sized.
constexpr uint64_t kEntryBytes = 16;
constexpr uint64_t kMarginBytes = 4 * 1024 * 1024;

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

uint64_t SaturatingMul(uint64_t a, uint64_t b) {
  return b != 0 && a > std::numeric_limits<uint64_t>::max() / b
             ? std::numeric_limits<uint64_t>::max()
             : a * b;
}

}  // namespace

uint64_t PageFileBytes(TIFF* tif, uint64_t file_size) {
  uint64_t bytes = kDirectoryBytes;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (compression == COMPRESSION_OJPEG) {
    // Stored decoded: at most four 8-bit samples a pixel.
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    return SaturatingAdd(bytes, SaturatingMul(SaturatingMul(width, height), 4));
  }
  const bool tiled = TIFFIsTiled(tif) != 0;
  const uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  for (uint32_t k = 0; k < pieces; ++k) {
    // Bounds-checked: a wrong RowsPerStrip may promise more pieces than the tables hold.
    int error = 0;
    const uint64_t count = TIFFGetStrileByteCountWithErr(tif, k, &error);
    if (error != 0) break;
    // Shared strips are written once per page that uses them, so each counts in full.
    bytes = SaturatingAdd(bytes, std::min(count, file_size) + kEntryBytes);
  }
  return bytes;
}

uint64_t PageFilesBytes(InputFile& file, const std::vector<uint64_t>& offsets) {
  uint64_t needed = 0;
  for (const uint64_t offset : offsets) {
    if (TIFFSetSubDirectory(file.tif(), offset)) {
      needed = SaturatingAdd(needed, PageFileBytes(file.tif(), file.Size()));
    } else {
      file.Reopen();  // the handle may be half-way through a bad directory
    }
  }
  file.Reopen();
  return needed;
}

std::optional<uint64_t> FreeBytes(const std::string& folder) {
  return neighbour_file::FreeBytesIn(folder.c_str());
}

bool FitsWithMargin(uint64_t needed, uint64_t free_bytes) {
  return SaturatingAdd(SaturatingAdd(needed, needed / 10), kMarginBytes) <= free_bytes;
}

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace halcyra::splitter
