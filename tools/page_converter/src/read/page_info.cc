/*
 * Reads the current directory's tags into a PageInfo and refuses pages that cannot be converted
 * before any pixel is decoded. ReadPageInfo fills in the size and sample layout, then works out
 * the color channels, the alpha and whether libtiff's RGBA reader must be used. It then checks the
 * decoded row size, has CheckLayout resolve the real strip layout, and finally reads the density
 * and ICC profile. CheckLayout records a repaired layout only when libtiff's own strip table would
 * read otherwise, and it restores libtiff's messages so that this probing explains no later
 * failure. DataRunsPastEnd checks libtiff's strip table against the file size.
 */
#include "read/page_info.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "convert_error.h"
#include "tiff_layout/byte_source.h"
#include "tiff_layout/page_geometry.h"
#include "tiff_layout/raw_directory.h"

namespace halcyra::converter {
namespace {

// Largest decoded row (all planes) we accept; wider is surely damaged.
constexpr uint64_t kMaxRowBytes = uint64_t{64} << 20;

bool IsLab(uint16_t photometric) {
  return photometric == PHOTOMETRIC_CIELAB || photometric == PHOTOMETRIC_ICCLAB ||
         photometric == PHOTOMETRIC_ITULAB;
}

// True when the program's own unpacking handles the page; false sends it to libtiff's RGBA reader.
// It requires every color channel to be present, no YCbCr and no old-style JPEG. JPEG's YCbCr has
// already been turned into RGB by ReadPageInfo before this runs.
bool OwnUnpackingCovers(const PageInfo& page, uint16_t compression) {
  if (page.color_channels == 0 || page.samples < page.color_channels) return false;
  if (page.photometric == PHOTOMETRIC_YCBCR) return false;
  if (compression == COMPRESSION_OJPEG) return false;
  // The encoding, not SampleFormat, says which Lab samples are signed.
  if (page.lab) {
    // Lab is unpacked only from 8- or 16-bit integer samples.
    return page.sample_format != SAMPLEFORMAT_IEEEFP && (page.bits == 8 || page.bits == 16);
  }
  switch (page.sample_format) {
    case SAMPLEFORMAT_UINT:
    case SAMPLEFORMAT_VOID:
      // Any depth from 1 to 16, or exactly 32; for example, 24-bit samples go to the RGBA reader.
      return (page.bits >= 1 && page.bits <= 16) || page.bits == 32;
    case SAMPLEFORMAT_INT:
      // Signed samples cannot index a palette, so palette pages with them are refused here.
      return page.photometric != PHOTOMETRIC_PALETTE &&
             ((page.bits >= 1 && page.bits <= 16) || page.bits == 32);
    case SAMPLEFORMAT_IEEEFP:
      return page.photometric != PHOTOMETRIC_PALETTE &&
             (page.bits == 16 || page.bits == 32 || page.bits == 64);
    default:
      return false;
  }
}

// Returns the default Density (unit 0, 1:1) when either resolution is missing or outside
// 0.5..65535.5, which keeps the rounded values within uint16_t. For example, 299.7 dpi is stored
// as 300 while exact_x keeps 299.7.
Density ReadDensity(TIFF* tif) {
  Density density;
  float x = 0;
  float y = 0;
  uint16_t unit = RESUNIT_INCH;
  if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y)) {
    return density;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (!(x >= 0.5f && y >= 0.5f && x < 65535.5f && y < 65535.5f)) return density;
  // Any unit other than inch or centimetre becomes JFIF unit 0, aspect ratio only.
  density.unit = unit == RESUNIT_CENTIMETER ? 2 : unit == RESUNIT_INCH ? 1 : 0;
  density.x = static_cast<uint16_t>(std::lround(x));
  density.y = static_cast<uint16_t>(std::lround(y));
  density.exact_x = x;
  density.exact_y = y;
  return density;
}

Alpha ReadAlpha(TIFF* tif, const tiff_layout::RawDirectory& raw, const PageInfo& page) {
  uint16_t count = 0;
  uint16_t* kinds = nullptr;
  // Without a sample beyond the color channels, nothing can be alpha.
  if (page.samples <= page.color_channels) return Alpha::kNone;
  // RGB with a fourth sample and no ExtraSamples tag (libtiff then calls it
  // unspecified) is taken as alpha, as other readers do.
  if (page.photometric == PHOTOMETRIC_RGB && page.samples == 4 && !raw.Has(TIFFTAG_EXTRASAMPLES)) {
    return Alpha::kUnassociated;
  }
  if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0) return Alpha::kNone;
  // Only the first extra sample is examined; alpha held in a later extra sample counts as none.
  if (kinds[0] == EXTRASAMPLE_ASSOCALPHA) return Alpha::kAssociated;
  if (kinds[0] == EXTRASAMPLE_UNASSALPHA) return Alpha::kUnassociated;
  return Alpha::kNone;
}

// Whether libtiff's own strip table already is the repaired one (it reads
// only the strips the page calls for, ignoring surplus entries), so that
// libtiff's own reads are right.
bool LibtiffReadsAlike(TIFF* tif, const tiff_layout::PageLayout& layout, uint32_t height) {
  const bool tiled = TIFFIsTiled(tif) != 0;
  if (tiled != layout.tiled) return false;
  if (!tiled) {
    uint32_t rows = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    // libtiff's RowsPerStrip of 0, or one above the height, means a single strip; with height 500,
    // a value of 0 counts as 500.
    if (std::min(rows == 0 ? height : rows, height) != layout.rows_per_strip) return false;
  }
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (count != layout.chunks.size()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    int error = 0;
    // libtiff cannot read an empty plane's strips, even unused ones.
    if (layout.chunks[i].bytes == 0) return false;
    // Both lookups share error, which is checked once. Any difference in offset or byte count
    // means libtiff would read other bytes.
    if (TIFFGetStrileOffsetWithErr(tif, i, &error) != layout.chunks[i].offset ||
        TIFFGetStrileByteCountWithErr(tif, i, &error) != layout.chunks[i].bytes || error != 0) {
      return false;
    }
  }
  return true;
}

// Where the page's pixels are, when that differs from what its directory
// states; a layout beyond repair refuses the page.
void CheckLayout(const TiffFile& file, const tiff_layout::ByteSource& bytes,
                 const tiff_layout::RawDirectory& raw, uint16_t compression, PageInfo* page) {
  // Old-style JPEG keeps its data where libtiff's own hacks find it.
  if (compression == COMPRESSION_OJPEG) return;
  // Decoding a strip to see its height may make libtiff complain; that
  // explains no later failure.
  const TiffFile::Messages before = file.messages();
  try {
    tiff_layout::PageLayout layout = tiff_layout::ResolveLayout(
        raw, tiff_layout::GeometryOf(file.tif(), raw, bytes, file.damage_watch()),
        file.file_size());
    file.RestoreMessages(before);
    // An unrepaired layout, or one libtiff already reads the same way, leaves real_strips empty
    // and libtiff's reads in use.
    if (!layout.repaired() || LibtiffReadsAlike(file.tif(), layout, page->height)) return;
    // Tiled pages keep their tile size; only strip pages take the repaired strip height.
    if (!page->tiled) page->rows_per_strip = layout.rows_per_strip;
    page->real_strips = std::move(layout);
  } catch (const tiff_layout::LayoutError& error) {
    // LayoutError is rethrown as ConvertError so that callers see a single exception type.
    throw ConvertError(error.what());
  }
}

}  // namespace

PageInfo ReadPageInfo(const TiffFile& file) {
  TIFF* tif = file.tif();
  const tiff_layout::LibtiffByteSource bytes(tif, file.file_size());
  const tiff_layout::RawDirectory raw(bytes, tif);
  PageInfo page;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t ink_set = INKSET_CMYK;
  // Width and height are required; Fail throws with libtiff's first message attached.
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page.width) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page.height)) {
    file.Fail("the page has no width or height");
  }
  if (page.width == 0 || page.height == 0) throw ConvertError("the page is empty (0 pixels)");
  // Checked before any size-dependent work: each side must fit JPEG's limit.
  if (page.width > kJpegMaxSide || page.height > kJpegMaxSide) {
    throw ConvertError("page is " + std::to_string(page.width) + " x " +
                       std::to_string(page.height) + " pixels; JPEG allows at most " +
                       std::to_string(kJpegMaxSide) + " per side");
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &page.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &page.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &page.sample_format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &ink_set);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &page.orientation);
  // An orientation outside 1..8 falls back to 1.
  if (page.orientation < 1 || page.orientation > 8) page.orientation = 1;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &page.photometric)) {
    // Old writers leave it out; libtiff's own reader guesses the same way.
    page.photometric = page.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  }
  // Refused before decoding when this libtiff build lacks the codec.
  if (!TIFFIsCODECConfigured(compression)) {
    throw ConvertError("compression scheme " + std::to_string(compression) +
                       " is not supported by this libtiff");
  }
  // A single sample per pixel is never treated as separate planes, whatever PlanarConfig says.
  page.separate_planes = planar == PLANARCONFIG_SEPARATE && page.samples > 1;
  page.tiled = TIFFIsTiled(tif);
  if (page.tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &page.tile_width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &page.tile_height);
    if (page.tile_width == 0 || page.tile_height == 0) throw ConvertError("tiles of size 0");
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &page.rows_per_strip);
    // A value of 0, or more rows than the page has, means one strip for the whole page.
    if (page.rows_per_strip == 0 || page.rows_per_strip > page.height) {
      page.rows_per_strip = page.height;
    }
  }
  // libjpeg inside libtiff converts JPEG's YCbCr to RGB for us.
  if (compression == COMPRESSION_JPEG && page.photometric == PHOTOMETRIC_YCBCR &&
      !page.separate_planes) {
    // This is set before OwnUnpackingCovers runs, so such pages count as RGB and can take the
    // program's own unpacking.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    page.photometric = PHOTOMETRIC_RGB;
  }
  page.color_channels = tiff_layout::ColorChannels(page.photometric, ink_set);
  page.lab = IsLab(page.photometric);
  page.alpha = ReadAlpha(tif, raw, page);
  page.use_rgba = !OwnUnpackingCovers(page, compression);
  const bool gray = page.photometric == PHOTOMETRIC_MINISBLACK ||
                    page.photometric == PHOTOMETRIC_MINISWHITE ||
                    page.photometric == PHOTOMETRIC_LOGL;
  // Gray and LogL give one output component; every other photometric, including Lab, CMYK and
  // palette, becomes RGB.
  page.out_components = gray ? 1 : 3;
  // This is checked before row_bytes multiplies by bits and samples.
  if (page.bits == 0 || page.bits > 64 || page.samples == 0) {
    throw ConvertError("unusable sample layout (" + std::to_string(page.samples) + " x " +
                       std::to_string(page.bits) + " bits)");
  }
  const uint64_t row_bytes =
      (uint64_t{page.width} * page.samples * page.bits + 7) / 8 + uint64_t{page.width} * 4;
  if (row_bytes > kMaxRowBytes) {
    throw ConvertError("a decoded row would need " + std::to_string(row_bytes) +
                       " bytes; refusing such a page");
  }
  // Runs after rows_per_strip is set, because a repaired layout replaces it.
  CheckLayout(file, bytes, raw, compression, &page);
  page.density = ReadDensity(tif);
  uint32_t icc_size = 0;
  void* icc_data = nullptr;
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &icc_size, &icc_data) && icc_size > 0) {
    const auto* bytes = static_cast<const uint8_t*>(icc_data);
    // The profile bytes are copied into page.icc.
    page.icc.assign(bytes, bytes + icc_size);
  }
  return page;
}

// Checks libtiff's own strip table, not a repaired one. A lookup error gives false rather than a
// verdict.
bool DataRunsPastEnd(const TiffFile& file) {
  TIFF* tif = file.tif();
  const uint32_t count = TIFFNumberOfStrips(tif);
  for (uint32_t i = 0; i < count; ++i) {
    int err = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &err);
    const uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, i, &err);
    if (err != 0) return false;
    // Compared by subtraction, so offset + bytes never overflows. For example, with a file of 1000
    // bytes, offset 900 and 200 bytes, 200 > 100 gives true.
    if (offset > file.file_size() || bytes > file.file_size() - offset) return true;
  }
  return false;
}

}  // namespace halcyra::converter
