// Writes small TIFFs of many kinds into a folder, as the fuzzer's first corpus.
#include <tiffio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "metadata_fixture.h"
#include "tiff_fixture.h"

namespace {

using halcyra::converter::testing::MetadataRecipe;
using halcyra::converter::testing::PageRecipe;

// A page of 24 by 20 pixels in strips of 7 rows, so each seed has three strips and the last is
// short (7, 7, 6 rows). Fields not set here keep PageRecipe's defaults.
PageRecipe Base(uint16_t photometric, uint16_t samples, uint16_t bits, uint16_t compression) {
  PageRecipe recipe;
  recipe.width = 24;
  recipe.height = 20;
  recipe.photometric = photometric;
  recipe.samples = samples;
  recipe.bits = bits;
  recipe.compression = compression;
  recipe.rows_per_strip = 7;
  recipe.pixel = [bits, samples](uint32_t x, uint32_t y, double* s) {
    // Samples of 32 bits get a maximum of 1.0, which also keeps the shift from reaching 32 bits,
    // where it would be undefined.
    const double max = bits >= 32 ? 1.0 : double((1u << bits) - 1);
    // A pattern that repeats every 16 steps, scaled to the sample's range. For 8 bits at x=1, y=0,
    // sample 0, the value is 7 / 15 * 255 = 119.
    for (int i = 0; i < samples; ++i) s[i] = ((x * 7 + y * 3 + i * 5) % 16) / 15.0 * max;
  };
  return recipe;
}

// Each entry pairs a file name (without ".tif") with its page; main writes one file per entry.
std::vector<std::pair<std::string, PageRecipe>> Seeds() {
  std::vector<std::pair<std::string, PageRecipe>> seeds;
  seeds.push_back({"rgb8_lzw", Base(PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW)});
  // Predictor 2 is TIFF's horizontal differencing of integer samples, undone after LZW decoding.
  seeds.back().second.predictor = 2;
  seeds.push_back({"rgb16_deflate", Base(PHOTOMETRIC_RGB, 3, 16, COMPRESSION_ADOBE_DEFLATE)});
  seeds.push_back({"gray8_packbits", Base(PHOTOMETRIC_MINISBLACK, 1, 8, COMPRESSION_PACKBITS)});
  seeds.push_back({"gray4", Base(PHOTOMETRIC_MINISWHITE, 1, 4, COMPRESSION_NONE)});
  seeds.push_back({"bilevel_g4", Base(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4)});
  seeds.push_back({"bilevel_g3", Base(PHOTOMETRIC_MINISBLACK, 1, 1, COMPRESSION_CCITTFAX3)});
  PageRecipe palette = Base(PHOTOMETRIC_PALETTE, 1, 4, COMPRESSION_NONE);
  palette.colormap.assign(16 * 3, 0);
  // 16 * 3 values; i * 1361 reaches 63967 at the last index, 47, so no value wraps in uint16_t.
  for (size_t i = 0; i < palette.colormap.size(); ++i) palette.colormap[i] = uint16_t(i * 1361);
  seeds.push_back({"palette4", palette});
  PageRecipe rgba = Base(PHOTOMETRIC_RGB, 4, 8, COMPRESSION_ZSTD);
  rgba.extra_sample = EXTRASAMPLE_UNASSALPHA;
  seeds.push_back({"rgba_zstd", rgba});
  PageRecipe cmyk = Base(PHOTOMETRIC_SEPARATED, 4, 8, COMPRESSION_LZW);
  cmyk.ink_set = INKSET_CMYK;
  seeds.push_back({"cmyk", cmyk});
  PageRecipe tiled = Base(PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW);
  // Tiles of 16 on a 24 by 20 page leave partial tiles at the right and bottom edges. Separate
  // planes and orientation 6 are layered on top of tiling here.
  tiled.tile_side = 16;
  tiled.planar = PLANARCONFIG_SEPARATE;
  tiled.orientation = 6;
  seeds.push_back({"tiled_separate_rot", tiled});
  PageRecipe jpeg = Base(PHOTOMETRIC_YCBCR, 3, 8, COMPRESSION_JPEG);
  jpeg.jpeg_rgb_input = true;
  jpeg.rows_per_strip = 16;
  seeds.push_back({"jpeg_ycbcr", jpeg});
  PageRecipe ycbcr = Base(PHOTOMETRIC_YCBCR, 3, 8, COMPRESSION_NONE);
  ycbcr.ycbcr_subsampling = 1;
  ycbcr.orientation = 3;
  seeds.push_back({"ycbcr_raw", ycbcr});
  PageRecipe floats = Base(PHOTOMETRIC_MINISBLACK, 1, 32, COMPRESSION_LZW);
  floats.sample_format = SAMPLEFORMAT_IEEEFP;
  // Predictor 3 is TIFF's floating-point predictor, which applies only to IEEE samples like these.
  floats.predictor = 3;
  seeds.push_back({"float32", floats});
  PageRecipe signed4 = Base(PHOTOMETRIC_MINISBLACK, 1, 4, COMPRESSION_PACKBITS);
  signed4.sample_format = SAMPLEFORMAT_INT;
  seeds.push_back({"signed4", signed4});
  PageRecipe int32 = Base(PHOTOMETRIC_MINISBLACK, 1, 32, COMPRESSION_NONE);
  int32.sample_format = SAMPLEFORMAT_INT;
  int32.sample_range = true;
  int32.smin = -1000;
  int32.smax = 1000;
  seeds.push_back({"int32_range", int32});
  seeds.push_back({"cielab16_lzw", Base(PHOTOMETRIC_CIELAB, 3, 16, COMPRESSION_LZW)});
  PageRecipe lab = Base(PHOTOMETRIC_ITULAB, 3, 8, COMPRESSION_NONE);
  lab.planar = PLANARCONFIG_SEPARATE;
  seeds.push_back({"itulab8_separate", lab});
  // A fourth RGB sample without ExtraSamples.
  seeds.push_back({"rgb_untagged_extra", Base(PHOTOMETRIC_RGB, 4, 8, COMPRESSION_NONE)});
  return seeds;
}

// Every kind of metadata the converter carries, for the fuzzer to damage.
MetadataRecipe Metadata() {
  namespace t = halcyra::converter::testing;
  MetadataRecipe m;
  m.text = {{TIFFTAG_MAKE, "Acme"},
            {TIFFTAG_ARTIST, "A. Person"},
            {TIFFTAG_DATETIME, "2024:01:02 03:04:05"}};
  // These callbacks take the open TIFF, so the EXIF and GPS fields are set with libtiff's own
  // calls.
  m.exif = [](TIFF* tif) {
    TIFFSetField(tif, EXIFTAG_DATETIMEORIGINAL, "2024:01:02 03:04:05");
    TIFFSetField(tif, EXIFTAG_EXPOSURETIME, 1.0 / 60);
    const uint16_t iso[] = {400};
    // ISO speed ratings are passed as a count followed by the array.
    TIFFSetField(tif, EXIFTAG_ISOSPEEDRATINGS, 1, iso);
    TIFFSetField(tif, EXIFTAG_PIXELXDIMENSION, uint32_t{24});
  };
  m.gps = [](TIFF* tif) {
    TIFFSetField(tif, GPSTAG_LATITUDEREF, "N");
    // Latitude is three rationals: degrees, minutes and seconds.
    t::SetRationals(tif, GPSTAG_LATITUDE, {1, 2, 3.5});
  };
  m.xmp = t::XmpPacket("tiff:Orientation=\"6\"",
                       "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li></rdf:Alt>"
                       "</dc:title>");
  // The same IPTC records go in twice, once as their own entry and once wrapped in a Photoshop
  // resource, so both places are seeded.
  const std::vector<uint8_t> records = t::IptcRecords({{2, 25, "key"}, {2, 120, "caption"}});
  m.iptc = records;
  m.photoshop = t::PhotoshopResource(0x0404, records);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit 2 for a wrong call, 1 when any seed failed, 0 otherwise.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  int failures = 0;
  // A failed seed is reported and counted, and the remaining seeds are still written.
  for (const auto& [name, recipe] : Seeds()) {
    std::string error;
    if (!halcyra::converter::testing::WriteTiff(std::string(argv[1]) + "/" + name + ".tif",
                                                {recipe}, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      ++failures;
    }
  }
  // The metadata seed is an uncompressed RGB page with orientation 6, matching the orientation its
  // XMP states. It is written first and then given its metadata.
  PageRecipe page = Base(PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE);
  page.orientation = 6;
  const std::string path = std::string(argv[1]) + "/metadata.tif";
  std::string error;
  // The || stops at the first failure, so AddMetadata runs only on a file that was written.
  if (!halcyra::converter::testing::WriteTiff(path, {page}, &error) ||
      !halcyra::converter::testing::AddMetadata(path, Metadata(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
