#include <windows.h>

#include "neighbour_file/win_text.h"
#include "tiff_layout/open_file.h"

namespace halcyra::tiff_layout {

TIFF* OpenTiffFile(const std::string& path, const char* mode, TIFFOpenOptions* options) {
  const std::wstring wide = neighbour_file::Wide(path.c_str());
  if (mode[0] != 'r') return TIFFOpenWExt(wide.c_str(), mode, options);
  // Read with every kind of sharing, which TIFFOpenW does not give: the file read may be a
  // second name of the user's original, and sharing belongs to the file, so the original stays
  // free to be saved over, renamed or deleted while a page is read.
  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // TIFFOpenW's own attempt says why in libtiff's words, through the handlers of `options`.
    return TIFFOpenWExt(wide.c_str(), mode, options);
  }
  // libtiff's Windows I/O takes the handle as an int: only its lower 32 bits are significant.
  TIFF* tif = TIFFFdOpenExt(static_cast<int>(reinterpret_cast<intptr_t>(file)), path.c_str(), mode,
                            options);
  if (tif == nullptr) ::CloseHandle(file);
  return tif;
}

}  // namespace halcyra::tiff_layout
