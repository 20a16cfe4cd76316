#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pixels/cmyk_to_rgb.h"
#include "pixels/lab_to_rgb.h"
#include "pixels/sample_unpack.h"
#include "read/page_info.h"
#include "read/tiff_file.h"

namespace halcyra::converter {

// Turns one decoded row, in the file's sample layout, into 8-bit gray or RGB
// with any alpha flattened onto white.
class PixelMapper {
 public:
  // `layout` carries the floating-point range when samples are floats.
  PixelMapper(const TiffFile& file, const PageInfo& page, const SampleLayout& layout);

  // `planes[p]` is the row of plane p (only planes[0] when contiguous). The
  // result holds width * out_components bytes until the next call.
  const uint8_t* Map(const uint8_t* const* planes);

 private:
  enum class Kind { kCopy, kBilevel, kPalette8, kAlpha8, kGeneric };

  // Unpacks the samples that matter, used_ per pixel, into `out`.
  void Normalize(const uint8_t* const* planes, uint8_t* out);
  void MapColor(uint8_t* out);
  void FlattenAlpha(uint8_t* out);
  // 8-bit gray or RGB with alpha, straight from the row: one pass.
  void FlattenAlpha8(const uint8_t* row);

  const PageInfo& page_;
  SampleLayout layout_;
  Kind kind_ = Kind::kGeneric;
  bool unpack_to_output_ = false;
  size_t used_ = 1;                // samples per pixel that matter: colour, then alpha
  std::vector<uint8_t> samples_;   // width * used_, 8 bits each
  std::vector<uint16_t> indices_;  // palette indices
  std::vector<uint8_t> palette_;   // 3 bytes per entry
  std::vector<uint8_t> cmyk_;      // compact CMYK when extra samples follow
  std::vector<uint8_t> out_;
  std::array<std::array<uint8_t, 8>, 256> bilevel_{};
  std::unique_ptr<CmykToRgb> cmyk_to_rgb_;
  std::unique_ptr<LabToRgb> lab_to_rgb_;
};

}  // namespace halcyra::converter
