#pragma once

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace halcyra::converter::testing {

// Metadata added with libtiff to the first directory of an existing TIFF.
struct MetadataRecipe {
  std::vector<std::pair<uint32_t, std::string>> text;  // ASCII tags of the page's directory
  std::function<void(TIFF*)> exif;  // sets the EXIF sub-directory's fields; empty: none
  std::function<void(TIFF*)> gps;   // sets the GPS sub-directory's fields; empty: none
  std::vector<uint8_t> xmp;
  std::vector<uint8_t> iptc;  // IPTC records for the IPTC tag
  std::vector<uint8_t> photoshop;
};

bool AddMetadata(const std::filesystem::path& tiff, const MetadataRecipe& recipe,
                 std::string* error);

// Sets a rational array field whichever way libtiff keeps it (float or double).
void SetRationals(TIFF* tif, uint32_t tag, const std::vector<double>& values);

struct IptcDataset {
  uint8_t record;
  uint8_t number;
  std::string value;
};

// IPTC records in the IIM encoding, with the record version dataset first.
std::vector<uint8_t> IptcRecords(const std::vector<IptcDataset>& datasets);

// One Photoshop image resource ("8BIM", id, empty name, size, data, padding).
std::vector<uint8_t> PhotoshopResource(uint16_t id, const std::vector<uint8_t>& data);

// An XMP packet whose rdf:Description holds `properties` (attributes and
// elements, written as given), declaring the dc, tiff and xmp namespaces,
// followed by `padding` spaces inside the packet wrapper.
std::vector<uint8_t> XmpPacket(const std::string& attributes, const std::string& elements,
                               size_t padding = 0);

// Sets the value of the single-valued entry `tag` (LONG or IFD) in the first
// directory of the little-endian classic TIFF in `bytes`. False when absent.
bool PatchEntryValue(std::vector<uint8_t>* bytes, uint16_t tag, uint32_t value);

// Turns the UNDEFINED entry `tag` of the first directory into as many LONGs
// (the same bytes), as some writers store the IPTC tag. False when that
// cannot be done in place.
bool RetypeAsLongs(std::vector<uint8_t>* bytes, uint16_t tag);

}  // namespace halcyra::converter::testing
