#pragma once

#include "read/tiff_file.h"
#include "write/jpeg_sink.h"

namespace halcyra::converter {

// Decodes the first page of `file` and encodes it into `sink` at `quality`.
// Throws ConvertError saying why when it cannot.
void EncodePage(const TiffFile& file, int quality, JpegSink& sink);

}  // namespace halcyra::converter
