/*
 * Decodes pages through libtiff's RGBA image reader one band at a time, and turns each 32-bit
 * pixel into 8-bit gray or RGB flattened onto white. The constructor refuses pages whose layout
 * needed repair, starts the RGBA image, chooses a band height that bounds the raster, and sizes
 * the raster and the output row. ReadBand fills the raster for one band, and Row converts one of
 * its rows. The destructor ends the image only when it was begun.
 */
#include "read/rgba_source.h"

#include <algorithm>
#include <string>

#include "convert_error.h"

namespace halcyra::converter {
namespace {

constexpr uint64_t kMaxRasterBytes = uint64_t{16} << 20;

}  // namespace

RgbaSource::RgbaSource(const TiffFile& file, const PageInfo& page) : file_(file), page_(page) {
  // libtiff's reader follows its own strip table, so a repaired layout cannot be honoured here.
  if (page.real_strips) {
    throw ConvertError("the page's layout needs repair (" + page.real_strips->repair +
                       ") and this kind of page cannot be read from its real strips");
  }
  char message[1024] = {};
  if (!TIFFRGBAImageOK(file.tif(), message) ||
      !TIFFRGBAImageBegin(&image_, file.tif(), 0, message)) {
    throw ConvertError(std::string("cannot decode this kind of page: ") + message);
  }
  // From here on, the destructor must call TIFFRGBAImageEnd.
  begun_ = true;
  // Rows come out as stored; the orientation is applied later for every path.
  image_.req_orientation = ORIENTATION_TOPLEFT;
  image_.orientation = ORIENTATION_TOPLEFT;
  if (page.tiled) {
    // Tiled pages decode one row of tiles per band. Neither that band's raster nor one tile may
    // exceed four times kMaxRasterBytes.
    band_rows_ = page.tile_height;
    const uint64_t band_bytes = uint64_t{page.width} * std::min(band_rows_, page.height) * 4;
    const uint64_t tile_bytes = uint64_t{page.tile_width} * page.tile_height * 4;
    if (std::max(band_bytes, tile_bytes) > 4 * kMaxRasterBytes) {
      throw ConvertError("tiles too large to decode");
    }
  } else {
    const uint32_t fit =
        static_cast<uint32_t>(std::max<uint64_t>(1, kMaxRasterBytes / (uint64_t{page.width} * 4)));
    band_rows_ = page.rows_per_strip;
    // Strips taller than fit rows are split into bands of a multiple of 16 rows, at least 16. For
    // example, width 10000 gives fit = 16777216/40000 = 419, so the bands are 416 rows.
    if (band_rows_ > fit) band_rows_ = std::max<uint32_t>(16, fit - fit % 16);
  }
  band_rows_ = std::min(band_rows_, page.height);
  // Rounded up: height 1000 with 416-row bands gives 3 bands, and the last one holds 168 rows.
  band_count_ = (page.height + band_rows_ - 1) / band_rows_;
  raster_.resize(size_t{page.width} * band_rows_);
  out_.resize(size_t{page.width} * page.out_components);
}

RgbaSource::~RgbaSource() {
  if (begun_) TIFFRGBAImageEnd(&image_);
}

uint32_t RgbaSource::band_height(uint32_t band) const {
  // The last band holds whatever rows remain.
  return std::min(band_rows_, page_.height - band * band_rows_);
}

void RgbaSource::ReadBand(uint32_t band) {
  // Selects the band to decode; the raster is always filled from its own first row.
  image_.row_offset = static_cast<int>(band * band_rows_);
  image_.col_offset = 0;
  // The reader goes on past a strip that fails to decode: only libtiff's messages tell.
  const TiffFile::Decoding decoding(file_);
  if (!TIFFRGBAImageGet(&image_, raster_.data(), page_.width, band_height(band))) {
    file_.Fail("cannot decode rows from " + std::to_string(band * band_rows_));
  }
  // Checked even after success, because libtiff may report damage while it still returns the
  // strip.
  decoding.Check();
}

const uint8_t* RgbaSource::Row(uint32_t row) {
  const uint32_t* in = raster_.data() + size_t{row} * page_.width;
  const int components = page_.out_components;
  for (uint32_t x = 0; x < page_.width; ++x) {
    const uint32_t pixel = in[x];
    // Colour comes premultiplied; flattening onto white adds back 255 - alpha.
    const uint32_t white = 255 - (pixel >> 24);
    for (int c = 0; c < components; ++c) {
      const uint32_t value = ((pixel >> (8 * c)) & 0xff) + white;
      out_[size_t{x} * components + c] = static_cast<uint8_t>(std::min<uint32_t>(value, 255));
    }
  }
  return out_.data();
}

}  // namespace halcyra::converter
