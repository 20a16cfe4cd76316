/*
 * Copies a page's TIFF tags from the directory being read to the one being written, through
 * libtiff's get and set calls, so that each page file keeps the original's layout and description.
 * CopyLayoutTags carries the tags that say how the stored strips or tiles are laid out and
 * compressed, and it guards the stated sample range and the transfer function. CopyDescriptiveTags
 * and CopyCustomDirectoryTags walk libtiff's list of tags set on the current directory. Each
 * custom value is copied in the argument shape that its field description gives, and a tag the
 * output describes differently is skipped.
 */
#include "tag_copy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace halcyra::splitter {
namespace {

// Writes the value only when the input has the tag set. T must be the type libtiff hands out for
// this tag, because the variadic get writes through the pointer as that type.
template <typename T>
void CopyScalar(TIFF* in, TIFF* out, uint32_t tag) {
  T value{};
  if (TIFFGetField(in, tag, &value)) TIFFSetField(out, tag, value);
}

// For tags libtiff hands out as two uint16_t arguments, such as HalftoneHints and
// YCbCrSubsampling.
void CopyPair(TIFF* in, TIFF* out, uint32_t tag) {
  uint16_t first = 0, second = 0;
  if (TIFFGetField(in, tag, &first, &second)) TIFFSetField(out, tag, first, second);
}

// The largest and smallest value libtiff can write for SMin/SMaxSampleValue in the page's own
// sample type: it converts the values to that type, clamping what does not fit.
void SampleTypeRange(TIFF* in, double* low, double* high) {
  // These starting values stand only if libtiff has no default for the tag either.
  uint16_t format = SAMPLEFORMAT_UINT, bits = 1;
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
  // Bit depths round up to a whole type: 12 bits gives 16, so an unsigned page spans 0..65535, and
  // 1 bit gives 8, so 0..255.
  const int width = bits <= 8 ? 8 : bits <= 16 ? 16 : 32;
  if (format == SAMPLEFORMAT_IEEEFP) {
    *low = -std::numeric_limits<double>::max();
    *high = std::numeric_limits<double>::max();
  } else if (format == SAMPLEFORMAT_INT) {
    *low = -std::ldexp(1.0, width - 1);
    *high = std::ldexp(1.0, width - 1) - 1;
  } else {
    *low = 0;
    *high = std::ldexp(1.0, width) - 1;
  }
}

// SMin/SMaxSampleValue only when the page file can hold them unchanged: a clamped value would
// give the page another range than the original's (a negative minimum on an unsigned page
// would become 0). Otherwise neither is written, and a reader measures the range as it would
// for the original, whose pair it cannot use either.
void CopyStatedSampleRange(TIFF* in, TIFF* out) {
  double min = 0, max = 0, low = 0, high = 0;
  const bool has_min = TIFFGetField(in, TIFFTAG_SMINSAMPLEVALUE, &min) != 0;
  const bool has_max = TIFFGetField(in, TIFFTAG_SMAXSAMPLEVALUE, &max) != 0;
  SampleTypeRange(in, &low, &high);
  // A value must be whole unless the page is floating point. A minimum of 2.5 on an integer page,
  // or -5 on an unsigned one, is not held.
  const auto holds = [&](double v) {
    uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLEFORMAT, &format);
    const bool whole = format == SAMPLEFORMAT_IEEEFP || v == std::floor(v);
    return whole && v >= low && v <= high;
  };
  // If either stated value does not fit, both are dropped, so the page never carries only half of
  // the pair.
  if ((has_min && !holds(min)) || (has_max && !holds(max))) return;
  if (has_min) TIFFSetField(out, TIFFTAG_SMINSAMPLEVALUE, min);
  if (has_max) TIFFSetField(out, TIFFTAG_SMAXSAMPLEVALUE, max);
}

void CopyFloatArray(TIFF* in, TIFF* out, uint32_t tag) {
  float* values = nullptr;
  // The array is passed on only when libtiff returns one.
  if (TIFFGetField(in, tag, &values) && values != nullptr) TIFFSetField(out, tag, values);
}

// Colour samples per pixel, without the extra ones.
uint16_t ColorSamples(TIFF* in) {
  uint16_t samples = 1, extra_count = 0;
  uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(in, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  // For example, four samples with one extra sample give 3. When the extra samples are as many as
  // the samples or more, 1 is returned.
  return samples > extra_count ? samples - extra_count : 1;
}

void CopyTransferFunction(TIFF* in, TIFF* out) {
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (!TIFFGetField(in, TIFFTAG_TRANSFERFUNCTION, &red, &green, &blue)) return;
  // Three curves are written only for a colour page whose green and blue curves libtiff returned.
  // Otherwise only the red curve is passed.
  if (ColorSamples(in) > 1 && green != nullptr && blue != nullptr) {
    TIFFSetField(out, TIFFTAG_TRANSFERFUNCTION, red, green, blue);
  } else {
    TIFFSetField(out, TIFFTAG_TRANSFERFUNCTION, red);
  }
}

// Custom values that describe the original samples, not what a decoder makes of them.
bool DescribesStoredSamples(uint32_t tag) {
  // These tags are skipped when the output holds decoded samples rather than the stored ones.
  static constexpr std::array<uint32_t, 6> kTags = {
      TIFFTAG_INKSET,   TIFFTAG_INKNAMES,          TIFFTAG_NUMBEROFINKS,
      TIFFTAG_DOTRANGE, TIFFTAG_YCBCRCOEFFICIENTS, TIFFTAG_DECODE};
  return std::find(kTags.begin(), kTags.end(), tag) != kTags.end();
}

// These values are offsets into the input file, so CopyCustomValues never copies them.
bool IsDirectoryPointer(const TIFFField* field) {
  const TIFFDataType type = TIFFFieldDataType(field);
  const uint32_t tag = TIFFFieldTag(field);
  return type == TIFF_IFD || type == TIFF_IFD8 || tag == TIFFTAG_EXIFIFD || tag == TIFFTAG_GPSIFD ||
         tag == TIFFTAG_INTEROPERABILITYIFD || tag == TIFFTAG_SUBIFD;
}

void CopyScalarValue(TIFF* in, TIFF* out, const TIFFField* field) {
  const uint32_t tag = TIFFFieldTag(field);
  switch (TIFFFieldDataType(field)) {
    case TIFF_BYTE:
    case TIFF_SBYTE:
    case TIFF_UNDEFINED: {
      uint8_t value = 0;
      // The value is passed as int because variadic arguments promote small integer types.
      if (TIFFGetField(in, tag, &value)) TIFFSetField(out, tag, static_cast<int>(value));
      return;
    }
    case TIFF_SHORT:
    case TIFF_SSHORT: {
      uint16_t value = 0;
      if (TIFFGetField(in, tag, &value)) TIFFSetField(out, tag, static_cast<int>(value));
      return;
    }
    case TIFF_LONG:
    case TIFF_SLONG:
      return CopyScalar<uint32_t>(in, out, tag);
    case TIFF_LONG8:
    case TIFF_SLONG8:
      return CopyScalar<uint64_t>(in, out, tag);
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
    case TIFF_FLOAT:
      // A set-get size of 8 means libtiff passes this rational or float as a double; any other
      // size means a float.
      if (TIFFFieldSetGetSize(field) == 8) return CopyScalar<double>(in, out, tag);
      return CopyScalar<float>(in, out, tag);
    case TIFF_DOUBLE:
      return CopyScalar<double>(in, out, tag);
    // ASCII, directory and any other type are not copied here.
    default:
      return;
  }
}

// Copies one known custom value, by what libtiff's field description says its arguments are.
void CopyCustomValue(TIFF* in, TIFF* out, const TIFFField* field) {
  const uint32_t tag = TIFFFieldTag(field);
  // The output must know the tag the same way, or the arguments would be read differently.
  const TIFFField* out_field = TIFFFindField(out, tag, TIFF_ANY);
  // The pass-count flag must match as well, or the count argument would be missing on one side.
  if (out_field == nullptr || TIFFFieldPassCount(out_field) != TIFFFieldPassCount(field)) return;
  if (TIFFFieldPassCount(field)) {
    void* data = nullptr;
    uint32_t count = 0;
    // With TIFF_VARIABLE2, libtiff passes the count as a uint32_t; otherwise it passes a uint16_t.
    if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
      if (!TIFFGetField(in, tag, &count, &data)) return;
    } else {
      uint16_t short_count = 0;
      if (!TIFFGetField(in, tag, &short_count, &data)) return;
      count = short_count;
    }
    if (data == nullptr) return;
    // An output with a 16-bit count takes at most 65535 values. A longer array, such as 70000
    // values, is dropped rather than cut.
    if (TIFFFieldWriteCount(out_field) == TIFF_VARIABLE2) {
      TIFFSetField(out, tag, count, data);
    } else if (count <= UINT16_MAX) {
      TIFFSetField(out, tag, static_cast<int>(count), data);
    }
    return;
  }
  if (TIFFFieldDataType(field) == TIFF_ASCII) {
    const char* text = nullptr;
    if (TIFFGetField(in, tag, &text) && text != nullptr) TIFFSetField(out, tag, text);
    return;
  }
  // A single value goes through CopyScalarValue, but only when the output also takes exactly one.
  const int read_count = TIFFFieldReadCount(field);
  if (read_count == 1 && TIFFFieldWriteCount(out_field) == 1)
    return CopyScalarValue(in, out, field);
  // A fixed-size array, handed over as a pointer both ways.
  if (read_count > 1 && TIFFFieldWriteCount(out_field) == read_count) {
    void* data = nullptr;
    if (TIFFGetField(in, tag, &data) && data != nullptr) TIFFSetField(out, tag, data);
  }
}

// Null fields, anonymous fields that libtiff made up for tags it does not know, and directory
// pointers are all skipped. With `decoded`, the tags in DescribesStoredSamples are skipped too.
void CopyCustomValues(TIFF* in, TIFF* out, bool decoded) {
  const int count = TIFFGetTagListCount(in);
  for (int i = 0; i < count; ++i) {
    const uint32_t tag = TIFFGetTagListEntry(in, i);
    const TIFFField* field = TIFFFindField(in, tag, TIFF_ANY);
    if (field == nullptr || TIFFFieldIsAnonymous(field) || IsDirectoryPointer(field)) continue;
    if (decoded && DescribesStoredSamples(tag)) continue;
    CopyCustomValue(in, out, field);
  }
}

}  // namespace

void CopyLayoutTags(TIFF* in, TIFF* out) {
  CopyScalar<uint16_t>(in, out, TIFFTAG_COMPRESSION);
  CopyScalar<uint32_t>(in, out, TIFFTAG_IMAGEWIDTH);
  CopyScalar<uint32_t>(in, out, TIFFTAG_IMAGELENGTH);
  CopyScalar<uint16_t>(in, out, TIFFTAG_BITSPERSAMPLE);
  CopyScalar<uint16_t>(in, out, TIFFTAG_SAMPLESPERPIXEL);
  CopyScalar<uint16_t>(in, out, TIFFTAG_PHOTOMETRIC);
  CopyScalar<uint16_t>(in, out, TIFFTAG_PLANARCONFIG);
  CopyScalar<uint16_t>(in, out, TIFFTAG_FILLORDER);
  CopyScalar<uint16_t>(in, out, TIFFTAG_SAMPLEFORMAT);
  CopyScalar<uint16_t>(in, out, TIFFTAG_THRESHHOLDING);
  CopyScalar<uint16_t>(in, out, TIFFTAG_MINSAMPLEVALUE);
  CopyScalar<uint16_t>(in, out, TIFFTAG_MAXSAMPLEVALUE);
  // This runs after BitsPerSample and SampleFormat are set on the output, whose sample type the
  // stated range is checked against.
  CopyStatedSampleRange(in, out);
  uint16_t extra_count = 0;
  uint16_t* extra = nullptr;
  // ExtraSamples is written only when libtiff returns the kinds array along with the count.
  if (TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) && extra != nullptr) {
    TIFFSetField(out, TIFFTAG_EXTRASAMPLES, extra_count, extra);
  }
  if (TIFFIsTiled(in)) {
    CopyScalar<uint32_t>(in, out, TIFFTAG_TILEWIDTH);
    CopyScalar<uint32_t>(in, out, TIFFTAG_TILELENGTH);
  } else {
    uint32_t rows = 0;
    // The defaulted read means the output always gets a RowsPerStrip, even when the input leaves
    // the tag out.
    TIFFGetFieldDefaulted(in, TIFFTAG_ROWSPERSTRIP, &rows);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rows);
  }
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  // The colormap is passed as the three arrays libtiff returns.
  if (TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue)) {
    TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
  }
  CopyTransferFunction(in, out);
  CopyPair(in, out, TIFFTAG_HALFTONEHINTS);
  CopyPair(in, out, TIFFTAG_YCBCRSUBSAMPLING);
  CopyScalar<uint16_t>(in, out, TIFFTAG_YCBCRPOSITIONING);
  CopyFloatArray(in, out, TIFFTAG_REFERENCEBLACKWHITE);
  // Codec tags the compressed data cannot be decoded without.
  CopyScalar<uint16_t>(in, out, TIFFTAG_PREDICTOR);
  CopyScalar<uint32_t>(in, out, TIFFTAG_GROUP3OPTIONS);
  CopyScalar<uint32_t>(in, out, TIFFTAG_GROUP4OPTIONS);
  uint32_t tables_size = 0;
  void* tables = nullptr;
  // The JPEG tables travel with their byte size, and only when libtiff returns a buffer.
  if (TIFFGetField(in, TIFFTAG_JPEGTABLES, &tables_size, &tables) && tables != nullptr) {
    TIFFSetField(out, TIFFTAG_JPEGTABLES, tables_size, tables);
  }
}

void CopyDescriptiveTags(TIFF* in, TIFF* out, bool decoded) {
  CopyScalar<uint32_t>(in, out, TIFFTAG_SUBFILETYPE);
  CopyScalar<uint16_t>(in, out, TIFFTAG_ORIENTATION);
  // The resolution and position tags are read and written as float.
  CopyScalar<float>(in, out, TIFFTAG_XRESOLUTION);
  CopyScalar<float>(in, out, TIFFTAG_YRESOLUTION);
  CopyScalar<uint16_t>(in, out, TIFFTAG_RESOLUTIONUNIT);
  CopyScalar<float>(in, out, TIFFTAG_XPOSITION);
  CopyScalar<float>(in, out, TIFFTAG_YPOSITION);
  // Custom values come last, after the fixed descriptive tags.
  CopyCustomValues(in, out, decoded);
}

// The `decoded` flag is false here, so every known tag of the EXIF or GPS directory is kept.
void CopyCustomDirectoryTags(TIFF* in, TIFF* out) { CopyCustomValues(in, out, false); }

}  // namespace halcyra::splitter
