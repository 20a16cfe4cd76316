/*
 * Prepares metadata for TIFF tests. AddMetadata reopens an existing TIFF with libtiff, writes any
 * EXIF and GPS sub-directories first, then returns to the first directory to set text, pointer,
 * XMP, IPTC and Photoshop tags before rewriting it. Byte builders make IIM IPTC records, one 8BIM
 * resource and an XMP packet. PatchEntryValue and RetypeAsLongs edit the first directory of a
 * little-endian classic TIFF directly in its bytes, reading fields through Le16 and Le32.
 */
#include "metadata_fixture.h"

#include <tiff.h>

#include "tiff_fixture.h"

namespace halcyra::converter::testing {
namespace {

// Little-endian read: bytes 0x2A, 0x00 give 42.
uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return Le16(b, at) | (Le16(b, at + 2) << 16);
}

// Writes one EXIF or GPS directory filled by fill and returns its file offset through offset, for
// the first directory's pointer tag.
bool WriteSubDirectory(TIFF* tif, const std::function<void(TIFF*)>& fill, bool gps,
                       uint64_t* offset) {
  // This libtiff's directory switches leave the fields in memory behind.
  TIFFFreeDirectory(tif);
  // These create calls return 0 on success.
  if ((gps ? TIFFCreateGPSDirectory(tif) : TIFFCreateEXIFDirectory(tif)) != 0) return false;
  fill(tif);
  const bool written = TIFFWriteCustomDirectory(tif, offset) != 0;
  TIFFFreeDirectory(tif);
  return written;
}

}  // namespace

bool AddMetadata(const std::filesystem::path& tiff, const MetadataRecipe& recipe,
                 std::string* error) {
  TIFF* tif = OpenTiff(tiff, "r+");
  if (tif == nullptr) {
    *error = "cannot open " + tiff.string();
    return false;
  }
  uint64_t exif_offset = 0;
  uint64_t gps_offset = 0;
  bool ok = true;
  // The sub-directories go first: writing them replaces the directory in memory.
  if (recipe.exif) ok = ok && WriteSubDirectory(tif, recipe.exif, false, &exif_offset);
  if (recipe.gps) ok = ok && WriteSubDirectory(tif, recipe.gps, true, &gps_offset);
  // Sub-directory writing left other fields in memory, so the page's own directory is reloaded
  // before any of its fields are set.
  ok = ok && TIFFSetDirectory(tif, 0);
  for (const auto& [tag, value] : recipe.text) ok = ok && TIFFSetField(tif, tag, value.c_str());
  // An offset stays 0 when its sub-directory was not asked for, and the pointer tag is then left
  // out.
  if (exif_offset != 0) ok = ok && TIFFSetField(tif, TIFFTAG_EXIFIFD, exif_offset);
  if (gps_offset != 0) ok = ok && TIFFSetField(tif, TIFFTAG_GPSIFD, gps_offset);
  if (!recipe.xmp.empty()) {
    ok = ok && TIFFSetField(tif, TIFFTAG_XMLPACKET, static_cast<uint32_t>(recipe.xmp.size()),
                            recipe.xmp.data());
  }
  if (!recipe.iptc.empty()) {
    // Padded to whole 32-bit words, as some writers store it.
    std::vector<uint8_t> padded = recipe.iptc;
    // Rounded up to a multiple of 4 with zeros: 13 bytes become 16.
    padded.resize((padded.size() + 3) / 4 * 4, 0);
    // The count is given in libtiff's element size for this tag: with 4-byte elements, 16 bytes
    // are passed as a count of 4.
    const int size = TIFFFieldSetGetSize(TIFFFieldWithTag(tif, TIFFTAG_RICHTIFFIPTC));
    ok = ok && size > 0 &&
         TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, static_cast<uint32_t>(padded.size() / size),
                      padded.data());
  }
  if (!recipe.photoshop.empty()) {
    ok = ok && TIFFSetField(tif, TIFFTAG_PHOTOSHOP, static_cast<uint32_t>(recipe.photoshop.size()),
                            recipe.photoshop.data());
  }
  ok = ok && TIFFRewriteDirectory(tif);
  TIFFClose(tif);
  if (!ok) *error = "libtiff could not add the metadata to " + tiff.string();
  return ok;
}

// A field size of 4 means libtiff keeps this rational array as floats, so the doubles are narrowed
// to match.
void SetRationals(TIFF* tif, uint32_t tag, const std::vector<double>& values) {
  if (TIFFFieldSetGetSize(TIFFFieldWithTag(tif, tag)) == 4) {
    std::vector<float> floats(values.begin(), values.end());
    TIFFSetField(tif, tag, floats.data());
  } else {
    TIFFSetField(tif, tag, values.data());
  }
}

std::vector<uint8_t> IptcRecords(const std::vector<IptcDataset>& datasets) {
  // Each dataset is 0x1C, record, number, then a two-byte big-endian length; this first one is
  // 2:00 with the two-byte value 4.
  std::vector<uint8_t> bytes = {0x1c, 2, 0, 0, 2, 0, 4};  // record version 4
  for (const IptcDataset& d : datasets) {
    // A 300-byte value gets the length bytes 0x01, 0x2C.
    bytes.insert(bytes.end(), {0x1c, d.record, d.number, static_cast<uint8_t>(d.value.size() >> 8),
                               static_cast<uint8_t>(d.value.size())});
    bytes.insert(bytes.end(), d.value.begin(), d.value.end());
  }
  return bytes;
}

std::vector<uint8_t> PhotoshopResource(uint16_t id, const std::vector<uint8_t>& data) {
  // The id is big-endian, and the two zeros are an empty name padded to even length.
  std::vector<uint8_t> bytes = {
      '8', 'B', 'I', 'M', static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0, 0};
  const uint32_t size = static_cast<uint32_t>(data.size());
  // Big-endian size: 5 data bytes give 00 00 00 05, followed by one zero pad byte.
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(size >> shift));
  bytes.insert(bytes.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) bytes.push_back(0);
  return bytes;
}

std::vector<uint8_t> XmpPacket(const std::string& attributes, const std::string& elements,
                               size_t padding) {
  const std::string text =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\"\n"
      "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n    " +
      attributes + ">\n" + elements +
      "\n  </rdf:Description>\n"
      " </rdf:RDF>\n"
      "</x:xmpmeta>\n" +
      std::string(padding, ' ') + "<?xpacket end=\"w\"?>";
  return std::vector<uint8_t>(text.begin(), text.end());
}

namespace {

// Where the entry for `tag` of the first directory is; 0 when there is none.
size_t FindEntry(const std::vector<uint8_t>& b, uint16_t tag) {
  // Only a little-endian classic TIFF ('I' and 42) is searched. Offset 0 can never hold an entry,
  // so it means none.
  if (b.size() < 8 || b[0] != 'I' || Le16(b, 2) != 42) return 0;
  const uint32_t directory = Le32(b, 4);
  const uint32_t entries = Le16(b, directory);
  for (uint32_t e = 0; e < entries; ++e) {
    // Entries are 12 bytes (tag, type, count, value) and follow the 2-byte count: with the
    // directory at 8, entry 3 is at 8 + 2 + 36 = 46.
    const size_t at = directory + 2 + 12 * size_t{e};
    if (Le16(b, at) == tag) return at;
  }
  return 0;
}

// Writes the low size bytes of value, least significant first.
void Put(std::vector<uint8_t>* bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

bool PatchEntryValue(std::vector<uint8_t>* bytes, uint16_t tag, uint32_t value) {
  const size_t at = FindEntry(*bytes, tag);
  if (at == 0) return false;
  const uint32_t type = Le16(*bytes, at + 2);
  // Only a single LONG or IFD value is patched, since its value sits in the entry's own 4-byte
  // field.
  if ((type != TIFF_LONG && type != TIFF_IFD) || Le32(*bytes, at + 4) != 1) return false;
  Put(bytes, at + 8, value, 4);
  return true;
}

bool RetypeAsLongs(std::vector<uint8_t>* bytes, uint16_t tag) {
  const size_t at = FindEntry(*bytes, tag);
  if (at == 0 || Le16(*bytes, at + 2) != TIFF_UNDEFINED) return false;
  const uint32_t count = Le32(*bytes, at + 4);
  // The byte count must split into whole LONGs: 16 UNDEFINED bytes become 4 LONGs over the same
  // bytes at the same offset.
  if (count % 4 != 0 || count <= 4) return false;  // the data stays where it is
  Put(bytes, at + 2, TIFF_LONG, 2);
  Put(bytes, at + 4, count / 4, 4);
  return true;
}

}  // namespace halcyra::converter::testing
