#pragma once

#include <tiffio.h>

#include <string>

namespace halcyra::tiff_layout {

// TIFFOpenExt of a path given as text (bytes here, UTF-8 on Windows, where the file is opened
// by its UTF-16 name: the narrow name would go through the code page and stop at 260
// characters).
TIFF* OpenTiffFile(const std::string& path, const char* mode, TIFFOpenOptions* options);

}  // namespace halcyra::tiff_layout
