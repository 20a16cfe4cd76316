#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metadata/metadata_read.h"
#include "read/page_info.h"
#include "write/jpeg_sink.h"

namespace halcyra::converter {

// The application segments that carry `metadata` into a JPEG of `width` x
// `height` pixels whose JFIF header holds `density`: EXIF, then XMP, then
// IPTC. What cannot be read or does not fit a segment is left out; the
// picture never depends on it, so this never throws. No work at all for a
// page without metadata: Exiv2 is loaded (metadata_module.h) only for a page
// that has some. When it cannot be loaded, the page has none of its metadata
// and `lost` (if given) says why.
std::vector<JpegMarker> MetadataSegments(const PageMetadata& metadata, uint32_t width,
                                         uint32_t height, const Density& density,
                                         std::string* lost = nullptr);

}  // namespace halcyra::converter
