#pragma once

#include <cstdint>
#include <vector>

#include "metadata/metadata_read.h"
#include "read/page_info.h"

namespace halcyra::converter {

// Each gives one segment's bytes (after the length field), or nothing when
// there is nothing to carry. Exiv2's exceptions pass through.

// APP1 "Exif": the descriptive tags, the EXIF and GPS sub-directories,
// Orientation 1 and the JFIF header's resolution; no layout tags.
std::vector<uint8_t> ExifSegment(const PageMetadata& metadata, uint32_t width, uint32_t height,
                                 const Density& density);

// APP1 XMP packet, tiff:Orientation set to 1. Left out when it cannot be
// parsed or does not fit one segment even written compactly.
std::vector<uint8_t> XmpSegment(const std::vector<uint8_t>& packet);

// APP13 Photoshop resource holding the IPTC records of the IPTC tag or, if
// none can be read there, of the Photoshop resources.
std::vector<uint8_t> IptcSegment(const std::vector<uint8_t>& iptc,
                                 const std::vector<uint8_t>& photoshop);

// Largest XMP packet one APP1 segment takes, as XMP readers expect it.
inline constexpr size_t kMaxXmpPacket = 65502;

}  // namespace halcyra::converter
