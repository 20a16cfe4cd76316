#pragma once

// The one entry point of the metadata module (module/), which holds the code that uses Exiv2 and is
// loaded only for a page that carries metadata. The module and the converter each have their own
// C++ runtime, so only plain C types cross: the page's metadata in, one call per segment out.

#include <cstddef>
#include <cstdint>

extern "C" {

struct HcMetadataField {
  uint16_t tag;
  uint16_t type;  // TIFF_*
  uint32_t count;
  const uint8_t* bytes;
  size_t size;
};

struct HcMetadataFields {
  const HcMetadataField* items;
  size_t count;
};

struct HcMetadataBytes {
  const uint8_t* data;
  size_t size;
};

// PageMetadata, the JPEG's size and its JFIF density.
struct HcMetadataPage {
  HcMetadataFields image;
  HcMetadataFields exif;
  HcMetadataFields gps;
  HcMetadataBytes xmp;
  HcMetadataBytes iptc;
  HcMetadataBytes photoshop;
  uint32_t width;
  uint32_t height;
  int density_unit;
  uint16_t density_x;
  uint16_t density_y;
};

// Receives one segment: its marker code and its bytes after the length field, valid during the
// call only. Must not throw.
typedef void (*HcSegmentOut)(void* context, int code, const uint8_t* bytes, size_t size);

// Calls `out` for the EXIF, XMP and IPTC segments in that order, each only when there is something
// to carry and it could be encoded. Never throws.
typedef void (*HcMetadataSegmentsFn)(const HcMetadataPage* page, HcSegmentOut out, void* context);
}

inline constexpr char kMetadataSegmentsSymbol[] = "halcyra_metadata_segments";
