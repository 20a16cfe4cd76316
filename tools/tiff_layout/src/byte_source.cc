/*
 * Reads a byte range through the libtiff handle's own seek and read callbacks.
 */
#include "tiff_layout/byte_source.h"

#include <cstdio>

namespace halcyra::tiff_layout {

bool LibtiffByteSource::Read(uint64_t offset, void* buffer, size_t size) const {
  // Written as a subtraction so that offset plus size cannot overflow.
  if (offset > size_ || size > size_ - offset) return false;
  thandle_t handle = TIFFClientdata(tif_);
  if (TIFFGetSeekProc(tif_)(handle, offset, SEEK_SET) != offset) return false;
  return TIFFGetReadProc(tif_)(handle, buffer, static_cast<tmsize_t>(size)) ==
         static_cast<tmsize_t>(size);
}

}  // namespace halcyra::tiff_layout
