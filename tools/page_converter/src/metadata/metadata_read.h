#pragma once

#include <cstdint>
#include <vector>

#include "metadata/metadata_field.h"
#include "read/tiff_file.h"

namespace halcyra::converter {

// What the first page's directory says about the picture, read with libtiff
// and not yet interpreted.
struct PageMetadata {
  std::vector<TiffField> image;    // descriptive text tags of the page's directory
  std::vector<TiffField> exif;     // its EXIF sub-directory
  std::vector<TiffField> gps;      // its GPS sub-directory
  std::vector<uint8_t> xmp;        // the XMP packet
  std::vector<uint8_t> iptc;       // IPTC records of the IPTC tag
  std::vector<uint8_t> photoshop;  // Photoshop image resources

  bool empty() const {
    return image.empty() && exif.empty() && gps.empty() && xmp.empty() && iptc.empty() &&
           photoshop.empty();
  }
};

// Reads the metadata of the current (first) directory. Sub-directories that
// cannot be read are left out; afterwards the page's directory is read
// afresh, so call this before anything else is set on it. Throws
// ConvertError only when the page's own directory cannot be read again.
PageMetadata ReadPageMetadata(const TiffFile& file);

// Larger items cannot fit in a JPEG segment even after re-encoding, so they
// are not copied. Photoshop resources may hold much more than the IPTC
// records taken from them (thumbnails, paths).
inline constexpr size_t kMaxPacketBytes = size_t{256} << 10;
inline constexpr size_t kMaxPhotoshopBytes = size_t{16} << 20;

}  // namespace halcyra::converter
