#include "metadata/metadata_segments.h"

#include <exiv2/error.hpp>
#include <mutex>
#include <utility>

#include "metadata/metadata_encoders.h"

namespace halcyra::converter {
namespace {

constexpr int kApp1 = 0xe1;
constexpr int kApp13 = 0xed;

// Damaged or hostile metadata costs only itself: whatever goes wrong while
// encoding one kind leaves that kind out.
template <typename Make>
void Add(std::vector<JpegMarker>* markers, int code, Make make) {
  std::vector<uint8_t> bytes;
  try {
    bytes = make();
  } catch (...) {
    return;
  }
  if (bytes.empty() || bytes.size() > kMaxMarkerBytes) return;
  markers->push_back({code, std::move(bytes)});
}

}  // namespace

std::vector<JpegMarker> MetadataSegments(const PageMetadata& metadata, uint32_t width,
                                         uint32_t height, const Density& density) {
  std::vector<JpegMarker> markers;
  if (metadata.empty()) return markers;
  // Exiv2 logs to stderr, which carries nothing but the one failure line.
  static std::once_flag quiet;
  std::call_once(quiet, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
  Add(&markers, kApp1, [&] { return ExifSegment(metadata, width, height, density); });
  Add(&markers, kApp1, [&] { return XmpSegment(metadata.xmp); });
  Add(&markers, kApp13, [&] { return IptcSegment(metadata.iptc, metadata.photoshop); });
  return markers;
}

}  // namespace halcyra::converter
