// The metadata module's entry point: the page's metadata back into PageMetadata, then each kind
// encoded by Exiv2 on its own.
#include <exiv2/error.hpp>
#include <string>

#include "metadata/metadata_module_abi.h"
#include "metadata/module/metadata_encoders.h"

namespace halcyra::converter {
namespace {

constexpr int kApp1 = 0xe1;
constexpr int kApp13 = 0xed;

std::vector<TiffField> Fields(const HcMetadataFields& fields) {
  std::vector<TiffField> out;
  out.reserve(fields.count);
  for (size_t i = 0; i < fields.count; ++i) {
    const HcMetadataField& field = fields.items[i];
    out.push_back({field.tag, field.type, field.count,
                   std::vector<uint8_t>(field.bytes, field.bytes + field.size)});
  }
  return out;
}

std::vector<uint8_t> Bytes(const HcMetadataBytes& bytes) {
  return std::vector<uint8_t>(bytes.data, bytes.data + bytes.size);
}

// Damaged or hostile metadata costs only itself: whatever goes wrong while encoding one kind
// leaves that kind out.
template <typename Make>
void Emit(HcSegmentOut out, void* context, int code, Make make) {
  std::vector<uint8_t> bytes;
  try {
    bytes = make();
  } catch (...) {
    return;
  }
  if (!bytes.empty()) out(context, code, bytes.data(), bytes.size());
}

}  // namespace
}  // namespace halcyra::converter

extern "C" __attribute__((visibility("default"))) void halcyra_metadata_segments(
    const HcMetadataPage* page, HcSegmentOut out, void* context) {
  using namespace halcyra::converter;
  PageMetadata metadata;
  Density density;
  try {
    metadata.image = Fields(page->image);
    metadata.exif = Fields(page->exif);
    metadata.gps = Fields(page->gps);
    metadata.xmp = Bytes(page->xmp);
    metadata.iptc = Bytes(page->iptc);
    metadata.photoshop = Bytes(page->photoshop);
    density = {page->density_unit, page->density_x, page->density_y};
    // Exiv2 logs to stderr, which carries nothing but the one failure line.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  } catch (...) {
    return;
  }
  Emit(out, context, kApp1,
       [&] { return ExifSegment(metadata, page->width, page->height, density); });
  Emit(out, context, kApp1, [&] { return XmpSegment(metadata.xmp); });
  Emit(out, context, kApp13, [&] { return IptcSegment(metadata.iptc, metadata.photoshop); });
}
