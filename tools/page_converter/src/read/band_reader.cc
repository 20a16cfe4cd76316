/*
 * Decodes a page band by band into one buffer per plane, each holding the band's rows at
 * row_bytes_ apiece. The constructor picks the band height: the tile height, the rows per strip,
 * or a single scanline for oversized contiguous strips. It also checks the size limits and sizes
 * the buffers. Read then sends each band to scanline, tile-row, real-strip-table or plain strip
 * decoding, and Row points into the band read last.
 */
#include "read/band_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "convert_error.h"
#include "tiff_layout/byte_source.h"

namespace halcyra::converter {
namespace {

// Strip bands larger than this are read a scanline at a time instead.
constexpr uint64_t kMaxBandBytes = uint64_t{32} << 20;
// Tiles (and separate planes) cannot be read by the row: they are allowed more.
constexpr uint64_t kMaxTileRowBytes = uint64_t{256} << 20;

}  // namespace

BandReader::BandReader(const TiffFile& file, const PageInfo& page) : file_(file), page_(page) {
  TIFF* tif = file.tif();
  plane_count_ = page.separate_planes ? page.samples : 1;
  const int64_t scanline = TIFFScanlineSize64(tif);
  if (scanline <= 0) file.Fail("cannot size the page's rows");
  row_bytes_ = static_cast<size_t>(scanline);
  band_rows_ = page.tiled ? page.tile_height : page.rows_per_strip;
  // Only the rows the page has count here: a RowsPerStrip larger than the page is sized as the
  // page.
  const uint64_t band_bytes = uint64_t{std::min(band_rows_, page.height)} * row_bytes_;
  if (page.tiled && band_bytes * plane_count_ > kMaxTileRowBytes) {
    throw ConvertError("tiles too large to decode");
  }
  if (!page.tiled && band_bytes > kMaxBandBytes) {
    // Scanline reading restarts a strip for each plane, and cannot use a
    // strip table of our own; such strips are read whole, within the limit
    // for a row of tiles.
    if (page.separate_planes || page.real_strips) {
      if (band_bytes * plane_count_ > kMaxTileRowBytes) {
        throw ConvertError("strips too large to decode");
      }
    } else {
      by_scanline_ = true;
      band_rows_ = 1;
    }
  }
  // Rounded up: 100 rows in bands of 16 make 7 bands, the last of them 4 rows high.
  band_count_ = static_cast<uint32_t>((uint64_t{page.height} + band_rows_ - 1) / band_rows_);
  planes_.resize(plane_count_);
  for (auto& plane : planes_) plane.resize(size_t{std::min(band_rows_, page.height)} * row_bytes_);
  if (page.tiled) {
    const int64_t tile_size = TIFFTileSize64(tif);
    if (tile_size <= 0) file.Fail("cannot size the page's tiles");
    if (static_cast<uint64_t>(tile_size) > kMaxTileRowBytes) {
      throw ConvertError("tiles too large to decode");
    }
    tile_.resize(static_cast<size_t>(tile_size));
  }
}

uint32_t BandReader::band_height(uint32_t band) const {
  const uint64_t first = uint64_t{band} * band_rows_;
  return static_cast<uint32_t>(std::min<uint64_t>(band_rows_, page_.height - first));
}

void BandReader::Read(uint32_t band) {
  // The Decoding object spans the whole band, and Check runs only after the band is decoded.
  const TiffFile::Decoding decoding(file_);
  if (by_scanline_) {
    // In scanline mode the band is the row number. Sample 0 is enough because this mode is only
    // chosen for contiguous planes.
    if (TIFFReadScanline(file_.tif(), planes_[0].data(), band, 0) < 0) {
      file_.Fail("cannot decode row " + std::to_string(band));
    }
  } else if (page_.tiled) {
    ReadTileRow(band);
  } else if (page_.real_strips) {
    ReadRealStrip(band);
  } else {
    ReadStrip(band);
  }
  decoding.Check();
}

void BandReader::ReadRealChunk(uint32_t index, uint32_t own, uint8_t* out, size_t size) {
  TIFF* tif = file_.tif();
  const tiff_layout::Chunk& chunk = page_.real_strips->chunks[index];
  const char* kind = page_.tiled ? "tile " : "strip ";
  // A chunk stored with no bytes reads as blank rows rather than as a read error.
  if (chunk.bytes == 0) {
    std::memset(out, 0, size);
    return;
  }
  // The limit is checked before raw_ grows to the chunk's size.
  if (chunk.bytes > kMaxTileRowBytes) {
    throw ConvertError(kind + std::to_string(index) + " is too large to decode");
  }
  raw_.resize(static_cast<size_t>(chunk.bytes));
  const tiff_layout::LibtiffByteSource bytes(tif, file_.file_size());
  if (!bytes.Read(chunk.offset, raw_.data(), raw_.size())) {
    file_.Fail("cannot read " + (kind + std::to_string(index)));
  }
  // libtiff's own strip or tile count is checked first, since its table can differ from the real
  // one.
  if (own >= (page_.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif)) ||
      !TIFFReadFromUserBuffer(tif, own, raw_.data(), static_cast<tmsize_t>(raw_.size()), out,
                              static_cast<tmsize_t>(size))) {
    file_.Fail("cannot decode " + (kind + std::to_string(index)));
  }
}

void BandReader::ReadRealStrip(uint32_t band) {
  TIFF* tif = file_.tif();
  // libtiff decodes with its own idea of the layout: pass a strip of the
  // right plane in it, so that the codec and predictor set up for that plane.
  uint32_t own_rows = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &own_rows);
  // A zero RowsPerStrip, or one larger than the page, is taken as one libtiff strip per plane.
  if (own_rows == 0 || own_rows > page_.height) own_rows = page_.height;
  const uint32_t own_per_plane = (page_.height + own_rows - 1) / own_rows;
  const uint32_t first_row = band * band_rows_;
  const size_t wanted = size_t{band_height(band)} * row_bytes_;
  for (int plane = 0; plane < plane_count_; ++plane) {
    // Real strips are numbered plane after plane: all bands of plane 0, then all bands of plane 1.
    const uint32_t strip = band + static_cast<uint32_t>(plane) * band_count_;
    // This is the libtiff strip holding the band's first row, clamped to the plane's last strip.
    // Height 100 with RowsPerStrip 30 gives 4 strips per plane, so a band starting at row 96 uses
    // strip 3 of plane 0, or strip 7 of plane 1.
    const uint32_t own_strip = static_cast<uint32_t>(plane) * own_per_plane +
                               std::min(first_row / own_rows, own_per_plane - 1);
    ReadRealChunk(strip, own_strip, planes_[plane].data(), wanted);
  }
}

void BandReader::ReadStrip(uint32_t band) {
  const tmsize_t wanted = static_cast<tmsize_t>(size_t{band_height(band)} * row_bytes_);
  for (int plane = 0; plane < plane_count_; ++plane) {
    const uint32_t strip = band + static_cast<uint32_t>(plane) * band_count_;
    const tmsize_t got = TIFFReadEncodedStrip(file_.tif(), strip, planes_[plane].data(), wanted);
    // Whether a failed decode stops the read rests on Fail; the memset below runs only for a
    // non-negative count.
    if (got < 0) file_.Fail("cannot decode strip " + std::to_string(strip));
    // A short strip leaves its tail as it was; clear it rather than show stale rows.
    if (got < wanted)
      std::memset(planes_[plane].data() + got, 0, static_cast<size_t>(wanted - got));
  }
}

void BandReader::ReadTileRow(uint32_t band) {
  TIFF* tif = file_.tif();
  const uint32_t y = band * band_rows_;
  const uint32_t rows = band_height(band);
  const uint64_t bits_per_pixel =
      uint64_t{page_.bits} * (page_.separate_planes ? 1 : page_.samples);
  // This is the number of bytes in one row of a tile, rounded up to whole bytes.
  const size_t tile_row_bytes = static_cast<size_t>((bits_per_pixel * page_.tile_width + 7) / 8);
  for (int plane = 0; plane < plane_count_; ++plane) {
    for (uint32_t x = 0; x < page_.width; x += page_.tile_width) {
      const uint32_t tile = TIFFComputeTile(tif, x, y, 0, static_cast<uint16_t>(plane));
      if (page_.real_strips) {
        ReadRealChunk(tile, tile, tile_.data(), tile_.size());
      } else if (TIFFReadEncodedTile(tif, tile, tile_.data(), static_cast<tmsize_t>(tile_.size())) <
                 0) {
        file_.Fail("cannot decode tile " + std::to_string(tile));
      }
      const size_t offset = static_cast<size_t>(bits_per_pixel * x / 8);
      // The rightmost tile is cut at the page edge. With width 100, 24-bit pixels and tiles 64
      // wide, page rows are 300 bytes and tile rows 192, so the tile at x = 64 starts at byte 192
      // and copies 108. Only the band's rows are copied, so tile padding below the page is dropped
      // too.
      const size_t count = std::min(tile_row_bytes, row_bytes_ - offset);
      for (uint32_t r = 0; r < rows; ++r) {
        std::memcpy(planes_[plane].data() + size_t{r} * row_bytes_ + offset,
                    tile_.data() + size_t{r} * tile_row_bytes, count);
      }
    }
  }
}

}  // namespace halcyra::converter
