#pragma once

#include <tiffio.h>

#include <cstddef>
#include <cstdint>

namespace halcyra::tiff_layout {

// Reads `size` bytes at `offset`; false when they are not all there.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual bool Read(uint64_t offset, void* buffer, size_t size) const = 0;
  virtual uint64_t Size() const = 0;
};

// The bytes of a file libtiff has open, read through libtiff's own I/O functions.
class LibtiffByteSource : public ByteSource {
 public:
  LibtiffByteSource(TIFF* tif, uint64_t size) : tif_(tif), size_(size) {}
  bool Read(uint64_t offset, void* buffer, size_t size) const override;
  uint64_t Size() const override { return size_; }

 private:
  TIFF* tif_;
  uint64_t size_;
};

// An unsigned value of `size` bytes (1..8) in the file's byte order.
inline uint64_t DecodeUnsigned(const uint8_t* bytes, int size, bool big_endian) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | bytes[big_endian ? i : size - 1 - i];
  return value;
}

}  // namespace halcyra::tiff_layout
