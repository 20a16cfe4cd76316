#pragma once

#include <tiffio.h>

#include <vector>

#include "read/page_info.h"
#include "read/row_source.h"
#include "read/tiff_file.h"

namespace halcyra::converter {

// libtiff's own RGBA reader, for layouts our unpacking does not cover
// (subsampled YCbCr, old-style JPEG, LogLuv...). Still one band at a time.
class RgbaSource : public RowSource {
 public:
  RgbaSource(const TiffFile& file, const PageInfo& page);
  ~RgbaSource() override;

  uint32_t band_count() const override { return band_count_; }
  uint32_t band_height(uint32_t band) const override;
  bool sequential_only() const override { return false; }
  void ReadBand(uint32_t band) override;
  const uint8_t* Row(uint32_t row) override;

 private:
  const TiffFile& file_;
  const PageInfo& page_;
  TIFFRGBAImage image_{};
  bool begun_ = false;
  uint32_t band_rows_ = 0;
  uint32_t band_count_ = 0;
  std::vector<uint32_t> raster_;
  std::vector<uint8_t> out_;
};

}  // namespace halcyra::converter
