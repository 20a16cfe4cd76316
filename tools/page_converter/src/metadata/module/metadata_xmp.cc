// The XMP packet for the JPEG, checked and, where needed, rewritten by Exiv2.
#include <cstring>
#include <exiv2/properties.hpp>
#include <exiv2/xmp_exiv2.hpp>
#include <string>

#include "metadata/module/metadata_encoders.h"

namespace halcyra::converter {
namespace {

constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";  // the NUL belongs to it

}  // namespace

std::vector<uint8_t> XmpSegment(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return {};
  std::string packet(bytes.begin(), bytes.end());
  while (!packet.empty() && packet.back() == '\0') packet.pop_back();
  Exiv2::XmpData xmp;
  // A packet that cannot be parsed is left out rather than passed on broken.
  if (Exiv2::XmpParser::decode(xmp, packet) != 0 || xmp.empty()) return {};
  auto orientation = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
  if (orientation != xmp.end()) {
    // The converter turns the picture upright.
    orientation->setValue("1");
    if (Exiv2::XmpParser::encode(packet, xmp) != 0) return {};
  }
  if (packet.size() > kMaxXmpPacket) {
    // Padding and indentation are often much of a large packet.
    if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat, 0) != 0)
      return {};
    // Still too large: it would need Extended XMP, which is not written.
    if (packet.size() > kMaxXmpPacket) return {};
  }
  std::vector<uint8_t> segment(kXmpHeader, kXmpHeader + sizeof kXmpHeader);
  segment.insert(segment.end(), packet.begin(), packet.end());
  return segment;
}

}  // namespace halcyra::converter
