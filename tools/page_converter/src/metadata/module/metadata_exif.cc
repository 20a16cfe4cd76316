// EXIF for the JPEG, encoded by Exiv2 from the fields libtiff read.
#include <exiv2/exif.hpp>
#include <exiv2/tags.hpp>
#include <exiv2/value.hpp>
#include <string>

#include "metadata/module/metadata_encoders.h"

namespace halcyra::converter {
namespace {

// Prefix of an APP1 EXIF segment, the identifier and two NUL bytes, placed before the
// TIFF-structured blob Exiv2 encodes.
constexpr uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

template <typename V>
void AddAs(Exiv2::ExifData* exif, const Exiv2::ExifKey& key, const TiffField& field, V value) {
  // The reader wrote every multi-byte value least significant byte first, so the bytes are read
  // back as little-endian whatever the host's order.
  value.read(field.bytes.data(), static_cast<long>(field.bytes.size()), Exiv2::littleEndian);
  exif->add(key, &value);
}

void Add(Exiv2::ExifData* exif, const char* group, const TiffField& field) {
  const Exiv2::ExifKey key(field.tag, group);
  switch (field.type) {
    case TIFF_ASCII: {
      // Trailing NULs included in the stored count are dropped so the value holds only the
      // characters.
      std::string text(field.bytes.begin(), field.bytes.end());
      while (!text.empty() && text.back() == '\0') text.pop_back();
      const Exiv2::AsciiValue value(text);
      exif->add(key, &value);
      return;
    }
    case TIFF_BYTE:
      return AddAs(exif, key, field, Exiv2::DataValue(Exiv2::unsignedByte));
    case TIFF_SBYTE:
      return AddAs(exif, key, field, Exiv2::DataValue(Exiv2::signedByte));
    case TIFF_UNDEFINED:
      return AddAs(exif, key, field, Exiv2::DataValue(Exiv2::undefined));
    case TIFF_SHORT:
      return AddAs(exif, key, field, Exiv2::UShortValue());
    case TIFF_SSHORT:
      return AddAs(exif, key, field, Exiv2::ShortValue());
    case TIFF_LONG:
      return AddAs(exif, key, field, Exiv2::ULongValue());
    case TIFF_SLONG:
      return AddAs(exif, key, field, Exiv2::LongValue());
    case TIFF_RATIONAL:
      return AddAs(exif, key, field, Exiv2::URationalValue());
    case TIFF_SRATIONAL:
      return AddAs(exif, key, field, Exiv2::RationalValue());
    case TIFF_FLOAT:
      return AddAs(exif, key, field, Exiv2::FloatValue());
    case TIFF_DOUBLE:
      return AddAs(exif, key, field, Exiv2::DoubleValue());
    // Any other type is not copied.
    default:
      return;
  }
}

}  // namespace

std::vector<uint8_t> ExifSegment(const PageMetadata& metadata, uint32_t width, uint32_t height,
                                 const Density& density) {
  // No fields at all means no EXIF segment, even though orientation and resolution could still be
  // written.
  if (metadata.image.empty() && metadata.exif.empty() && metadata.gps.empty()) return {};
  Exiv2::ExifData exif;
  for (const TiffField& field : metadata.image) Add(&exif, "Image", field);
  for (const TiffField& field : metadata.exif) Add(&exif, "Photo", field);
  for (const TiffField& field : metadata.gps) Add(&exif, "GPSInfo", field);
  // The converter turns the picture upright, and the resolution is the
  // JFIF header's (JFIF units 0, 1, 2 are EXIF's 1, 2, 3).
  exif["Exif.Image.Orientation"] = uint16_t{1};
  // Density holds whole numbers, so each resolution becomes a fraction over one, e.g. 300 is
  // written as 300/1.
  exif["Exif.Image.XResolution"] = Exiv2::URational(density.x, 1);
  exif["Exif.Image.YResolution"] = Exiv2::URational(density.y, 1);
  exif["Exif.Image.ResolutionUnit"] = static_cast<uint16_t>(density.unit + 1);
  // Stated picture sizes describe the stored page; after turning, the JPEG's.
  const Exiv2::ExifKey pixel_x("Exif.Photo.PixelXDimension");
  const Exiv2::ExifKey pixel_y("Exif.Photo.PixelYDimension");
  // The dimensions are overwritten only when the source had them; checking with findKey first
  // matters because operator[] would otherwise create the key.
  if (exif.findKey(pixel_x) != exif.end()) exif[pixel_x.key()] = width;
  if (exif.findKey(pixel_y) != exif.end()) exif[pixel_y.key()] = height;

  Exiv2::Blob blob;
  // Encoded little-endian to match the values read above; an empty blob means there is nothing to
  // carry, so no segment is made.
  Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
  if (blob.empty()) return {};
  std::vector<uint8_t> segment(std::begin(kExifHeader), std::end(kExifHeader));
  segment.insert(segment.end(), blob.begin(), blob.end());
  return segment;
}

}  // namespace halcyra::converter
