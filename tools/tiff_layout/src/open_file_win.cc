#include "neighbour_file/win_text.h"
#include "tiff_layout/open_file.h"

namespace halcyra::tiff_layout {

TIFF* OpenTiffFile(const std::string& path, const char* mode, TIFFOpenOptions* options) {
  return TIFFOpenWExt(neighbour_file::Wide(path.c_str()).c_str(), mode, options);
}

}  // namespace halcyra::tiff_layout
