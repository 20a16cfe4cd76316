// IPTC records for the JPEG, checked and re-encoded by Exiv2.
#include <exiv2/iptc.hpp>
#include <exiv2/jpgimage.hpp>

#include "metadata/module/metadata_encoders.h"

namespace halcyra::converter {
namespace {

// An array initialised from a string literal keeps its terminator, so sizeof gives 14 bytes: the
// 13 characters and the NUL.
constexpr uint8_t kPhotoshopHeader[] = "Photoshop 3.0";  // the NUL belongs to it

// Reads the records of `data`; records before any damage are kept.
void Decode(const uint8_t* data, size_t size, Exiv2::IptcData* iptc) {
  if (size == 0) return;
  Exiv2::IptcParser::decode(*iptc, data, static_cast<uint32_t>(size));
}

}  // namespace

std::vector<uint8_t> IptcSegment(const std::vector<uint8_t>& records,
                                 const std::vector<uint8_t>& photoshop) {
  Exiv2::IptcData iptc;
  Decode(records.data(), records.size(), &iptc);
  // The Photoshop resources are searched only when the IPTC tag itself gave no records.
  if (iptc.empty() && !photoshop.empty()) {
    const Exiv2::byte* record = nullptr;
    uint32_t header_size = 0;
    uint32_t data_size = 0;
    if (Exiv2::Photoshop::locateIptcIrb(photoshop.data(), static_cast<long>(photoshop.size()),
                                        &record, &header_size, &data_size) == 0 &&
        record != nullptr) {
      // The IPTC data starts after the located resource's header; the next check keeps both that
      // start and `data_size` inside the buffer, so a damaged size cannot read past it.
      const size_t start = static_cast<size_t>(record - photoshop.data()) + header_size;
      if (start <= photoshop.size() && data_size <= photoshop.size() - start) {
        Decode(photoshop.data() + start, data_size, &iptc);
      }
    }
  }
  if (iptc.empty()) return {};
  // A fresh resource block holding only the IPTC records is built; no other Photoshop resource is
  // carried over.
  const Exiv2::DataBuf resource = Exiv2::Photoshop::setIptcIrb(nullptr, 0, iptc);
  if (resource.size_ <= 0) return {};
  std::vector<uint8_t> segment(kPhotoshopHeader, kPhotoshopHeader + sizeof kPhotoshopHeader);
  segment.insert(segment.end(), resource.pData_, resource.pData_ + resource.size_);
  return segment;
}

}  // namespace halcyra::converter
