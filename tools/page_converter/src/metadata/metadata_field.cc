/*
 * Copies one field of libtiff's current directory into TiffField's little-endian layout.
 * ReadTiffField checks libtiff's in-memory element size for the type, fetches the value in
 * whichever of four ways libtiff hands this field over (counted array, string, fixed array, single
 * value), then PutValue writes each element. Rationals, which libtiff gives as float or double,
 * become numerator and denominator again through Fraction, a continued-fraction search bounded by
 * the TIFF type's integer range.
 */
#include "metadata/metadata_field.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace halcyra::converter {
namespace {

// Least significant byte first: value 0x1234 with size 2 appends 0x34 then 0x12.
void Put(std::vector<uint8_t>* out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The closest fraction to `value` (>= 0) whose terms stay within `limit`,
// stopping once it is as close as the value's own precision (`tolerance`,
// relative): libtiff hands rationals over as float or double.
void Fraction(double value, double tolerance, uint64_t limit, uint64_t* num, uint64_t* den) {
  *num = 0;
  *den = 1;
  if (!(value > 0)) return;  // zero, and NaN from a zero denominator
  // Values at or above the limit saturate to limit/1.
  if (value >= static_cast<double>(limit)) {
    *num = limit;
    return;
  }
  // p0/q0 and p1/q1 are the two previous convergents, seeded with 0/1 and 1/0 so the first term a
  // gives a/1. For 0.75: a=0 gives 0/1, then x=4/3 and a=1 gives 1/1, then x=3 and a=3 gives 3/4,
  // which matches exactly.
  uint64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double x = value;
  for (int i = 0; i < 64; ++i) {
    const double whole = std::floor(x);
    // Checked before the cast to uint64 so a huge term cannot wrap; with a and p1 both at most
    // 2^32-1, a*p1+p0 still fits in 64 bits.
    if (whole > static_cast<double>(limit)) break;
    const uint64_t a = static_cast<uint64_t>(whole);
    const uint64_t p = a * p1 + p0;
    const uint64_t q = a * q1 + q0;
    // Stops at the last convergent within the limit; p1/q1 keep the previous one.
    if (p > limit || q > limit) break;
    p0 = p1;
    q0 = q1;
    p1 = p;
    q1 = q;
    if (std::fabs(value - static_cast<double>(p) / static_cast<double>(q)) <= value * tolerance)
      break;
    const double rest = x - whole;
    // A zero remainder means the fraction is already exact.
    if (rest <= 0) break;
    x = 1.0 / rest;
  }
  if (q1 == 0) return;
  *num = p1;
  *den = q1;
}

// Whether libtiff keeps values of `type` in `storage` bytes each, the way
// this reader expects. Offsets to other directories and 64-bit integers are
// not copied.
bool StorageMatches(int type, int storage) {
  // storage is libtiff's in-memory size per value, which may differ from the size in the file.
  switch (type) {
    case TIFF_BYTE:
    case TIFF_SBYTE:
    case TIFF_UNDEFINED:
    case TIFF_ASCII:
      return storage == 1;
    case TIFF_SHORT:
    case TIFF_SSHORT:
      return storage == 2;
    case TIFF_LONG:
    case TIFF_SLONG:
    case TIFF_FLOAT:
      return storage == 4;
    case TIFF_DOUBLE:
      return storage == 8;
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
      // libtiff may keep rationals as float or as double depending on the field.
      return storage == 4 || storage == 8;
    default:
      return false;
  }
}

// src points at one value of `storage` bytes; its encoded form is appended to `out`.
void PutValue(int type, int storage, const uint8_t* src, std::vector<uint8_t>* out) {
  switch (type) {
    case TIFF_SHORT:
    case TIFF_SSHORT: {
      uint16_t v;
      // memcpy because src need not be aligned; signed values keep their bit pattern.
      std::memcpy(&v, src, 2);
      Put(out, v, 2);
      return;
    }
    case TIFF_LONG:
    case TIFF_SLONG:
    // A float is copied as its bit pattern.
    case TIFF_FLOAT: {
      uint32_t v;
      std::memcpy(&v, src, 4);
      Put(out, v, 4);
      return;
    }
    case TIFF_DOUBLE: {
      uint64_t v;
      std::memcpy(&v, src, 8);
      Put(out, v, 8);
      return;
    }
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL: {
      double v;
      if (storage == 4) {
        float f;
        std::memcpy(&f, src, 4);
        v = f;
      } else {
        std::memcpy(&v, src, 8);
      }
      const bool is_signed = type == TIFF_SRATIONAL;
      // A signed numerator is held to int32's maximum so that negating it still fits in 32 bits.
      const uint64_t limit =
          is_signed ? std::numeric_limits<int32_t>::max() : std::numeric_limits<uint32_t>::max();
      uint64_t num = 0, den = 1;
      // The tolerances are about the relative precision of float and double, so the search stops
      // once more terms would only fit rounding noise.
      Fraction(std::fabs(v), storage == 4 ? 1.2e-7 : 1e-13, limit, &num, &den);
      const int64_t signed_num = v < 0 && is_signed ? -static_cast<int64_t>(num) : num;
      // The low 32 bits of the two's complement: -3 is written as 0xFFFFFFFD.
      Put(out, static_cast<uint64_t>(signed_num), 4);
      Put(out, den, 4);
      return;
    }
    // Byte, undefined and ASCII values, one byte each.
    default:  // one byte each
      out->push_back(*src);
  }
}

}  // namespace

bool ReadTiffField(TIFF* tif, const TIFFField* field, TiffField* out) {
  const uint32_t tag = TIFFFieldTag(field);
  const int type = TIFFFieldDataType(field);
  const int storage = TIFFFieldSetGetSize(field);
  const int read_count = TIFFFieldReadCount(field);
  // TiffField keeps tags in 16 bits, so larger tag numbers are rejected.
  if (tag > 0xffff || !StorageMatches(type, storage)) return false;
  const void* data = nullptr;
  uint64_t count = 0;
  uint64_t scalar = 0;
  // Counted fields pass their count as uint32 for TIFF_VARIABLE2 and as uint16 otherwise; a
  // variable of the wrong width would be written past.
  if (TIFFFieldPassCount(field)) {
    if (read_count == TIFF_VARIABLE2) {
      uint32_t n = 0;
      if (!TIFFGetField(tif, tag, &n, &data)) return false;
      count = n;
    } else {
      uint16_t n = 0;
      if (!TIFFGetField(tif, tag, &n, &data)) return false;
      count = n;
    }
  } else if (type == TIFF_ASCII) {
    const char* text = nullptr;
    if (!TIFFGetField(tif, tag, &text) || text == nullptr) return false;
    data = text;
    // The count includes the terminating NUL, as a TIFF ASCII value does.
    count = std::strlen(text) + 1;
  } else if (read_count > 1) {
    // Fixed-length arrays come as a pointer, their length fixed by the field's definition.
    if (!TIFFGetField(tif, tag, &data)) return false;
    count = static_cast<uint64_t>(read_count);
  } else if (read_count == 1) {
    // libtiff stores the one value through a pointer of the field's own type.
    if (!TIFFGetField(tif, tag, &scalar)) return false;
    // scalar is 8 zeroed bytes, so any single value up to a double fits, and it starts at scalar's
    // first byte whatever the machine's byte order.
    data = &scalar;
    count = 1;
  } else {
    return false;
  }
  // Rationals take 8 output bytes each even when libtiff keeps 4.
  const int out_size = type == TIFF_RATIONAL || type == TIFF_SRATIONAL ? 8 : storage;
  // Dividing the limit avoids overflowing count * out_size: 32767 SHORTs make 65534 bytes and
  // pass, 32768 are rejected.
  if (data == nullptr || count == 0 || count > kMaxFieldBytes / out_size) return false;
  out->tag = static_cast<uint16_t>(tag);
  out->type = static_cast<uint16_t>(type);
  out->count = static_cast<uint32_t>(count);
  out->bytes.reserve(count * out_size);
  const auto* src = static_cast<const uint8_t*>(data);
  // src advances by libtiff's storage size while output grows by the encoded size.
  for (uint64_t i = 0; i < count; ++i) PutValue(type, storage, src + i * storage, &out->bytes);
  return true;
}

}  // namespace halcyra::converter
