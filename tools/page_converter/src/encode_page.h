#pragma once

#include <string>

#include "read/tiff_file.h"
#include "write/jpeg_sink.h"

namespace halcyra::converter {

// Decodes the first page of `file` and encodes it into `sink` at `quality`.
// Throws ConvertError saying why when it cannot. A page delivered short of
// something it carries (its metadata) says what and why in `warning`.
void EncodePage(const TiffFile& file, int quality, JpegSink& sink, std::string* warning = nullptr);

}  // namespace halcyra::converter
