#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>

#include "libtiff_messages.h"

namespace halcyra::splitter {

// The input file a page is copied from.
struct InputPage {
  TIFF* tif = nullptr;
  LibtiffMessages* messages = nullptr;
  uint64_t file_size = 0;
  uint64_t directory_offset = 0;  // the page's directory
};

// Writes the page as a single-page TIFF at `path`: strips or tiles copied raw (old-style JPEG
// decoded and stored losslessly instead), its tags, and its EXIF and GPS directories. Leaves
// `in` on some directory of its own choosing. Throws SplitError; then no file is left at `path`.
void CopyPage(const InputPage& in, const std::string& path);

}  // namespace halcyra::splitter
