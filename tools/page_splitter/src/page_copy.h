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

// Gives the only page of `input` a second name at `path` instead of a copy, when the page needs
// nothing a copy would mend (its strip or tile table is sound, its compression one libtiff can
// write): a large single-page file then costs no second write of its bytes. False when it is not
// such a page or the link cannot be made; nothing is left at `path` then.
bool LinkSoundPage(const InputPage& in, const std::string& input, const std::string& path);

}  // namespace halcyra::splitter
