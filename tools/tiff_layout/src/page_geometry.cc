/*
 * Gathers what strip layout resolution needs to know about a page: its height, planes, compression
 * and tiling, plus callbacks that measure strips and test-decode stored bytes. GeometryOf reads
 * these from the libtiff handle positioned on the page. It wraps DecodesRows in lambdas that hold
 * the handle, the byte source and the watch, so all three must outlive the returned geometry.
 * SamplesInUse counts the separate planes that carry colour or alpha, so that the planes past that
 * count can be told apart.
 */
#include "tiff_layout/page_geometry.h"

#include <algorithm>
#include <vector>

namespace halcyra::tiff_layout {
namespace {

// Largest strip decoded to find its height.
constexpr uint64_t kMaxProbeBytes = uint64_t{256} << 20;

// Decodes the data as libtiff's strip or tile `chunk` twice, into buffers filled with different
// values: the last row was written by the decoder exactly when both runs agree on it. With a
// `watch`, a complaint of damaged data meanwhile fails the test too.
bool DecodesRows(TIFF* tif, const ByteSource& file, DamageWatch* watch, uint64_t offset,
                 uint64_t bytes, uint32_t chunk, uint32_t rows) {
  // One row of a tile, or one scanline of a strip, decides the decoded buffer's size.
  const uint64_t row_bytes = TIFFIsTiled(tif) ? TIFFTileRowSize64(tif) : TIFFScanlineSize64(tif);
  // Both the raw bytes and the decoded buffer are capped at 256 MiB.
  if (rows == 0 || row_bytes == 0 || bytes == 0 || bytes > kMaxProbeBytes ||
      row_bytes * rows > kMaxProbeBytes) {
    return false;
  }
  std::vector<uint8_t> raw(bytes);
  if (!file.Read(offset, raw.data(), raw.size())) return false;
  // The scope opens only around the decoding, so complaints heard earlier do not count. With a
  // null watch, damage() stays empty.
  const DamageWatch::Scope decoding(watch);
  std::vector<uint8_t> last_rows[2];
  std::vector<uint8_t> out(row_bytes * rows);
  for (int run = 0; run < 2; ++run) {
    // A decoder that stops short leaves the last row 0x00 in the first run and 0xFF in the second,
    // so the two copies differ.
    std::fill(out.begin(), out.end(), run == 0 ? 0x00 : 0xFF);
    if (!TIFFReadFromUserBuffer(tif, chunk, raw.data(), static_cast<tmsize_t>(raw.size()),
                                out.data(), static_cast<tmsize_t>(out.size()))) {
      return false;
    }
    // Only the last row is kept, because it is the row that a short decode leaves unwritten.
    last_rows[run].assign(out.end() - static_cast<ptrdiff_t>(row_bytes), out.end());
  }
  return last_rows[0] == last_rows[1] && decoding.damage().empty();
}

}  // namespace

// A return of 0 means the colour channel count is not known, as for a separated page whose ink set
// is not CMYK.
uint16_t ColorChannels(uint16_t photometric, uint16_t ink_set) {
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
      return 1;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB:
      return 3;
    case PHOTOMETRIC_SEPARATED:
      return ink_set == INKSET_CMYK ? 4 : 0;
    default:
      return 0;
  }
}

uint16_t SamplesInUse(TIFF* tif, const RawDirectory& raw) {
  uint16_t samples = 1;
  uint16_t photometric = 0;
  uint16_t ink_set = INKSET_CMYK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &ink_set);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
    // With no Photometric tag, the guess is RGB for three or more samples and MinIsWhite
    // otherwise.
    photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  }
  const uint16_t channels = ColorChannels(photometric, ink_set);
  // An unknown channel count treats every sample as colour, so all planes are in use.
  const uint16_t color = channels != 0 ? channels : samples;
  if (color >= samples) return samples;
  bool alpha = false;
  // The raw directory is checked for ExtraSamples. Without that tag, only a four-sample RGB page
  // counts its fourth sample as alpha.
  if (!raw.Has(TIFFTAG_EXTRASAMPLES)) {
    alpha = photometric == PHOTOMETRIC_RGB && samples == 4;
  } else {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    alpha = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count > 0 &&
            (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA);
  }
  // For example, five RGB samples whose first extra sample is alpha give 4; without alpha they
  // give 3. The result never exceeds the sample count.
  return static_cast<uint16_t>(std::min<int>(samples, color + (alpha ? 1 : 0)));
}

PageGeometry GeometryOf(TIFF* tif, const RawDirectory& raw, const ByteSource& file,
                        DamageWatch* watch) {
  PageGeometry geometry;
  uint16_t samples = 1;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &geometry.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  // Only separate planar configuration gives one plane per sample, and at least one plane.
  geometry.planes = planar == PLANARCONFIG_SEPARATE ? std::max<uint16_t>(samples, 1) : 1;
  geometry.planes_in_use = geometry.planes == 1 ? 1 : SamplesInUse(tif, raw);
  geometry.compressed = compression != COMPRESSION_NONE;
  geometry.tiled = TIFFIsTiled(tif) != 0;
  if (geometry.tiled) {
    geometry.tiles = TIFFNumberOfTiles(tif);
    geometry.tile_bytes = TIFFTileSize64(tif);
  }
  // This gives the byte size of a strip with the given number of rows, as libtiff computes it.
  geometry.strip_bytes = [tif](uint32_t rows) { return TIFFVStripSize64(tif, rows); };
  // This test always decodes the bytes as strip 0, with no damage watch.
  geometry.decodes_rows = [tif, &file](uint64_t offset, uint64_t bytes, uint32_t rows) {
    return DecodesRows(tif, file, nullptr, offset, bytes, 0, rows);
  };
  geometry.decodes_whole = [tif, &file, watch](uint64_t offset, uint64_t bytes, uint32_t chunk,
                                               uint32_t rows) {
    uint32_t tile_rows = 0;
    // For a tiled page, the row count given is replaced by the tile length. It becomes 0 when that
    // tag is missing, which makes DecodesRows fail.
    if (TIFFIsTiled(tif)) rows = TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_rows) ? tile_rows : 0;
    const uint32_t chunks = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    // A chunk number past libtiff's strip or tile count fails without decoding.
    return chunk < chunks && DecodesRows(tif, file, watch, offset, bytes, chunk, rows);
  };
  uint32_t rows_per_strip = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  // A RowsPerStrip of 0, or one larger than the page, becomes the height. For example, 0 or 5000
  // on a 3000-row page both give 3000.
  geometry.libtiff_rows_per_strip =
      rows_per_strip == 0 ? geometry.height : std::min(rows_per_strip, geometry.height);
  geometry.fax = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW ||
                 compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
  return geometry;
}

}  // namespace halcyra::tiff_layout
