/*
 * Opens the path with TIFFOpenExt, passing mode and options unchanged.
 */
#include "tiff_layout/open_file.h"

namespace halcyra::tiff_layout {

TIFF* OpenTiffFile(const std::string& path, const char* mode, TIFFOpenOptions* options) {
  return TIFFOpenExt(path.c_str(), mode, options);
}

}  // namespace halcyra::tiff_layout
