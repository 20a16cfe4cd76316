/*
 * Turns a page's metadata into JPEG segments by handing it across a C interface to a separately
 * loaded module. Fields and byte buffers are passed as pointer-and-length views into the
 * PageMetadata and the local vectors, so those must outlive the module call. The module reports
 * each segment through Keep, which copies it into the result vector given as context. A module
 * that cannot be loaded, or a lack of memory, yields fewer or no segments rather than an
 * exception.
 */
#include "metadata/metadata_segments.h"

#include <string>
#include <vector>

#include "metadata/metadata_module.h"

namespace halcyra::converter {
namespace {

// The views point into each field's bytes without copying them, so they stay valid only while
// `fields` is alive and unchanged.
std::vector<HcMetadataField> Fields(const std::vector<TiffField>& fields) {
  std::vector<HcMetadataField> out;
  out.reserve(fields.size());
  for (const TiffField& field : fields) {
    out.push_back({field.tag, field.type, field.count, field.bytes.data(), field.bytes.size()});
  }
  return out;
}

HcMetadataBytes Bytes(const std::vector<uint8_t>& bytes) { return {bytes.data(), bytes.size()}; }

// Keeps each segment that fits one JPEG segment.
void Keep(void* context, int code, const uint8_t* bytes, size_t size) {
  // Empty segments and those over kMaxMarkerBytes are dropped on their own, so one oversized
  // segment does not cost the others.
  if (size == 0 || size > kMaxMarkerBytes) return;
  try {
    static_cast<std::vector<JpegMarker>*>(context)->push_back(
        {code, std::vector<uint8_t>(bytes, bytes + size)});
  } catch (...) {
    // Out of memory for metadata costs only the metadata.
  }
}

}  // namespace

std::vector<JpegMarker> MetadataSegments(const PageMetadata& metadata, uint32_t width,
                                         uint32_t height, const Density& density,
                                         std::string* lost) {
  std::vector<JpegMarker> markers;
  if (metadata.empty()) return markers;
  std::string why;
  // The module is looked up only after the empty check, so a page without metadata never loads it;
  // on failure the reason in `why` is what `lost` receives.
  const HcMetadataSegmentsFn segments = MetadataModule(&why);
  if (segments == nullptr) {
    if (lost != nullptr) *lost = why;
    return markers;
  }
  try {
    const std::vector<HcMetadataField> image = Fields(metadata.image);
    const std::vector<HcMetadataField> exif = Fields(metadata.exif);
    const std::vector<HcMetadataField> gps = Fields(metadata.gps);
    const HcMetadataPage page = {
        {image.data(), image.size()},
        {exif.data(), exif.size()},
        {gps.data(), gps.size()},
        Bytes(metadata.xmp),
        Bytes(metadata.iptc),
        Bytes(metadata.photoshop),
        width,
        height,
        density.unit,
        density.x,
        density.y,
    };
    // The module calls Keep once per segment with `markers` as context; `image`, `exif` and `gps`
    // must live until this returns because `page` only points into them.
    segments(&page, Keep, &markers);
  } catch (...) {
    // Out of memory for metadata costs only the metadata.
  }
  return markers;
}

}  // namespace halcyra::converter
