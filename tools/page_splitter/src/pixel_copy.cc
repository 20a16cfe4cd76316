/*
 * Moves a page's pixels into a PageOutput in one of two ways. CopyRawData first checks that the
 * input's strip or tile count matches what the output's tags imply. It then writes each piece raw,
 * either from libtiff's table or from a repaired layout's chunks read straight from the file, and
 * encodes zeros for empty chunks. CopyDecodedData decodes through an RgbaReader one band of rows
 * at a time, packs each band into 8-bit samples and writes it as one Deflate strip.
 */
#include "pixel_copy.h"

#include <algorithm>
#include <string>
#include <vector>

#include "split_error.h"
#include "tiff_layout/byte_source.h"
#include "tiff_layout/data_damage.h"

namespace halcyra::splitter {
namespace {

// Decoded rows held at once: 16 M pixels, 64 MB of RGBA.
constexpr uint64_t kMaxBandPixels = uint64_t{16} << 20;

// Adds what libtiff said about the input to `what`, as the reason of the SplitError.
[[noreturn]] void FailInput(const LibtiffMessages& messages, const std::string& what) {
  throw SplitError(messages.Reason(what));
}

// Frees the RGBA reader's state however the copy ends.
class RgbaReader {
 public:
  RgbaReader(TIFF* in, const LibtiffMessages& messages) {
    char reason[1024] = "";
    // The check runs before Begin so a page the reader cannot handle fails with libtiff's own
    // reason; the 1 asks Begin to stop on errors.
    if (!TIFFRGBAImageOK(in, reason) || !TIFFRGBAImageBegin(&image_, in, 1, reason)) {
      FailInput(messages, reason[0] != '\0' ? reason : "libtiff cannot decode this page");
    }
    // Set only once Begin has succeeded, so the destructor ends only an image that was started.
    begun_ = true;
    // Ask for the stored orientation, so that no row or column is flipped.
    image_.req_orientation = image_.orientation;
  }
  ~RgbaReader() {
    if (begun_) TIFFRGBAImageEnd(&image_);
  }
  RgbaReader(const RgbaReader&) = delete;
  RgbaReader& operator=(const RgbaReader&) = delete;
  TIFFRGBAImage* image() { return &image_; }

 private:
  TIFFRGBAImage image_{};
  bool begun_ = false;
};

// Example: a single-strip page 4096 wide gets fit = 16 M / 4096 = 4096 rows, so its band is
// min(4096, height); a RowsPerStrip of 16 is within fit and is kept.
uint32_t BandRows(TIFF* in, uint32_t width, uint32_t height) {
  uint32_t rows = 0;
  if (TIFFIsTiled(in)) {
    TIFFGetField(in, TIFFTAG_TILELENGTH, &rows);
  } else {
    TIFFGetFieldDefaulted(in, TIFFTAG_ROWSPERSTRIP, &rows);
  }
  // A band is a whole number of the page's own strips when it fits, so none is decoded twice.
  const uint64_t fit = std::max<uint64_t>(1, kMaxBandPixels / std::max<uint32_t>(width, 1));
  // A missing TileLength (0) also takes the fitted height.
  if (rows == 0 || rows > fit) rows = static_cast<uint32_t>(std::min<uint64_t>(fit, height));
  return std::min(rows, height);
}

// Encodes a strip or tile of zeros, for a plane the input holds no data for.
void WriteBlankChunk(uint32_t index, PageOutput* out) {
  TIFF* tif = out->tif();
  uint64_t size = 0;
  if (TIFFIsTiled(tif)) {
    size = TIFFTileSize64(tif);
  } else {
    uint32_t height = 0;
    uint32_t rows = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    // Clamps rows to 1..height, so the division below has a nonzero divisor.
    rows = std::max<uint32_t>(1, std::min(rows, height));
    // Strips are numbered plane after plane, so the index modulo strips per plane gives the
    // strip's place in its plane. Example: height 100 and 30 rows give 4 per plane; index 7 starts
    // at row 90 and so holds only 10 rows.
    const uint32_t per_plane = (height + rows - 1) / rows;
    const uint32_t first_row = (index % per_plane) * rows;
    size = TIFFVStripSize64(tif, std::min(rows, height - first_row));
  }
  // Refuses a zero or oversized size before the zero buffer is allocated.
  if (size == 0 || size > static_cast<uint64_t>(kMaxSingleAllocation)) {
    throw SplitError("cannot size an empty plane's data");
  }
  std::vector<uint8_t> zeros(size, 0);
  // Goes through the output's encoder, unlike the raw copies, so the zeros are stored in the
  // page's own compression.
  const tmsize_t put =
      TIFFIsTiled(tif)
          ? TIFFWriteEncodedTile(tif, index, zeros.data(), static_cast<tmsize_t>(size))
          : TIFFWriteEncodedStrip(tif, index, zeros.data(), static_cast<tmsize_t>(size));
  if (put < 0) out->Fail("cannot write an empty plane's data");
}

// The strips or tiles as libtiff reads them, for a page whose layout needed no repair.
void CopyLibtiffTable(TIFF* in, uint64_t file_size, PageOutput* out) {
  const bool tiled = TIFFIsTiled(in);
  const char* kind = tiled ? "tile " : "strip ";
  const uint32_t count = tiled ? TIFFNumberOfTiles(in) : TIFFNumberOfStrips(in);
  std::vector<uint8_t> buffer;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t size = TIFFGetStrileByteCount(in, i);
    // Checked before the buffer is resized: a piece larger than the whole input file cannot be
    // real.
    if (size == 0 || size > file_size || size > static_cast<uint64_t>(kMaxSingleAllocation)) {
      throw SplitError(kind + std::to_string(i) + " claims " + std::to_string(size) +
                       " bytes, which the file cannot hold");
    }
    buffer.resize(size);
    const tmsize_t want = static_cast<tmsize_t>(size);
    const tmsize_t got = tiled ? TIFFReadRawTile(in, i, buffer.data(), want)
                               : TIFFReadRawStrip(in, i, buffer.data(), want);
    // A short raw read fails the page rather than writing a partial piece.
    if (got != want) throw SplitError(std::string("cannot read ") + kind + std::to_string(i));
    const tmsize_t put = tiled ? TIFFWriteRawTile(out->tif(), i, buffer.data(), want)
                               : TIFFWriteRawStrip(out->tif(), i, buffer.data(), want);
    if (put != want) out->Fail("cannot write the page's data");
  }
}

}  // namespace

void CopyRawData(TIFF* in, const tiff_layout::PageLayout& layout, uint64_t file_size,
                 PageOutput* out) {
  const bool tiled = layout.tiled;
  const char* kind = tiled ? "tile " : "strip ";
  // A repaired layout counts its own chunks; a sound one uses libtiff's table.
  const uint64_t count = layout.repaired() ? layout.chunks.size()
                         : tiled           ? TIFFNumberOfTiles(in)
                                           : TIFFNumberOfStrips(in);
  // The output's count follows from the layout tags already set on it; a mismatch would put pieces
  // at the wrong indices.
  const uint32_t expected = tiled ? TIFFNumberOfTiles(out->tif()) : TIFFNumberOfStrips(out->tif());
  if (count != expected) {
    throw SplitError("the page has " + std::to_string(count) + (tiled ? " tiles" : " strips") +
                     " where its size calls for " + std::to_string(expected));
  }
  if (!layout.repaired()) return CopyLibtiffTable(in, file_size, out);
  const tiff_layout::LibtiffByteSource bytes(in, file_size);
  std::vector<uint8_t> buffer;
  for (uint32_t i = 0; i < count; ++i) {
    const tiff_layout::Chunk& chunk = layout.chunks[i];
    // A chunk with no bytes in the input becomes an encoded blank of the right size.
    if (chunk.bytes == 0) {
      WriteBlankChunk(i, out);
      continue;
    }
    if (chunk.bytes > static_cast<uint64_t>(kMaxSingleAllocation)) {
      throw SplitError(kind + std::to_string(i) + " claims " + std::to_string(chunk.bytes) +
                       " bytes, more than a page may hold");
    }
    buffer.resize(chunk.bytes);
    // Reads by the resolved offset straight from the file, bypassing libtiff's strip table.
    if (!bytes.Read(chunk.offset, buffer.data(), buffer.size())) {
      throw SplitError(std::string("cannot read ") + kind + std::to_string(i));
    }
    const tmsize_t want = static_cast<tmsize_t>(chunk.bytes);
    const tmsize_t put = tiled ? TIFFWriteRawTile(out->tif(), i, buffer.data(), want)
                               : TIFFWriteRawStrip(out->tif(), i, buffer.data(), want);
    if (put != want) out->Fail("cannot write the page's data");
  }
}

void CopyDecodedData(TIFF* in, LibtiffMessages& in_messages, PageOutput* out) {
  RgbaReader reader(in, in_messages);
  TIFFRGBAImage* image = reader.image();
  const uint32_t width = image->width;
  const uint32_t height = image->height;
  // A width above the band limit would not fit even a single row in the raster.
  if (width == 0 || height == 0 || width > kMaxBandPixels) {
    throw SplitError("the page's size " + std::to_string(width) + " x " + std::to_string(height) +
                     " cannot be decoded");
  }
  const bool alpha = image->alpha != 0;
  const int channels = alpha ? 4 : 3;
  // Each band becomes exactly one output strip, because RowsPerStrip is set to `band` below; the
  // strip counter in the loop relies on this.
  const uint32_t band = BandRows(in, width, height);
  TIFF* tif = out->tif();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, band);
  if (alpha) {
    // The RGBA reader hands out premultiplied colour.
    const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  // Both buffers are sized for a full band; the last band uses only its first rows.
  std::vector<uint32_t> raster(size_t{width} * band);
  std::vector<uint8_t> bytes(size_t{width} * band * channels);
  for (uint32_t y = 0, strip = 0; y < height; y += band, ++strip) {
    // The last band may be short: height 100 with band 30 reads rows 0, 30, 60 and 90, and the
    // last read gets 10 rows.
    const uint32_t rows = std::min(band, height - y);
    // row_offset picks the first row TIFFRGBAImageGet delivers.
    image->row_offset = static_cast<int>(y);
    image->col_offset = 0;
    {
      // The reader goes on past a strip that fails to decode: only libtiff's messages tell.
      const tiff_layout::DamageWatch::Scope decoding(in_messages.damage_watch());
      const bool decoded = TIFFRGBAImageGet(image, raster.data(), width, rows) != 0;
      // Damage is checked before the return value, so the damage reason is reported rather than a
      // general decode failure.
      if (!decoding.damage().empty()) {
        throw SplitError(tiff_layout::DamagedDataReason(decoding.damage()));
      }
      if (!decoded) {
        FailInput(in_messages, "cannot decode rows " + std::to_string(y) + " to " +
                                   std::to_string(y + rows - 1));
      }
    }
    const size_t pixels = size_t{width} * rows;
    // Unpacks each packed RGBA pixel with libtiff's macros into three or four bytes, dropping
    // alpha when the page has none.
    for (size_t i = 0; i < pixels; ++i) {
      const uint32_t p = raster[i];
      uint8_t* dst = &bytes[i * channels];
      dst[0] = static_cast<uint8_t>(TIFFGetR(p));
      dst[1] = static_cast<uint8_t>(TIFFGetG(p));
      dst[2] = static_cast<uint8_t>(TIFFGetB(p));
      if (alpha) dst[3] = static_cast<uint8_t>(TIFFGetA(p));
    }
    // The byte count covers only the rows decoded, so a short last band makes a short last strip.
    if (TIFFWriteEncodedStrip(tif, strip, bytes.data(), static_cast<tmsize_t>(pixels * channels)) <
        0) {
      out->Fail("cannot write the page's data");
    }
  }
}

}  // namespace halcyra::splitter
