/*
 * Builds libtiff-side references for judging the converter's JPEG pages, and a few libtiff probes
 * of a file. Decode opens one directory with counting message handlers. It sends 16-bit signed
 * samples and CMYK through its own readers (ReadSamples, then Upright); every other page goes
 * through libtiff's RGBA reader, whose raster is turned upright with StoredIndex and flattened
 * onto white. LibtiffFindsDamage decodes each strip or tile from the file's own bytes, after
 * checking libtiff's strip table against the one TiffEditor reads. CompareWithReference scores a
 * decoded JPEG by PSNR against the baseline libjpeg-turbo reaches encoding the reference itself.
 */
#include "page_oracle.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "tiff_editor.h"

namespace halcyra::pipeline::testing {
namespace {

// Pages above this are refused as references (a 256 MB raster).
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

// Every error (or warning) libtiff reports for one file, counted.
int Count(TIFF*, void* user_data, const char*, const char*, va_list) {
  // A null counter is allowed, so warnings can go uncounted. Returning 1 keeps libtiff from
  // passing the message on to its global handlers.
  if (user_data != nullptr) ++*static_cast<int*>(user_data);
  return 1;
}

// Deleter for TiffPtr, so every early return closes the handle.
struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Warnings are counted only where `warnings` is given.
TiffPtr OpenCounting(const std::filesystem::path& path, int* errors, int* warnings = nullptr) {
  // With the global handlers cleared, messages reach only the per-file handlers below, which count
  // them rather than print them.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, Count, errors);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Count, warnings);
  TiffPtr tif(TIFFOpenExt(path.string().c_str(), "r", options));
  TIFFOpenOptionsFree(options);
  return tif;
}

// Pixel (x, y) of the upright picture, from the picture as stored (`w` x `h`).
uint32_t StoredIndex(uint16_t orientation, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  // Example: for TOPRIGHT with w = 4, upright (0, 0) is stored index 3. For the four turned
  // orientations the upright picture is h wide and w tall. For LEFTTOP with w = 4 and h = 2,
  // upright (1, 3) reads stored row 1, column 3, which is index 7. TOPLEFT and any unknown value
  // map straight through.
  switch (orientation) {
    case ORIENTATION_TOPRIGHT:
      return y * w + (w - 1 - x);
    case ORIENTATION_BOTRIGHT:
      return (h - 1 - y) * w + (w - 1 - x);
    case ORIENTATION_BOTLEFT:
      return (h - 1 - y) * w + x;
    case ORIENTATION_LEFTTOP:
      return x * w + y;
    case ORIENTATION_RIGHTTOP:
      return (h - 1 - x) * w + y;
    case ORIENTATION_RIGHTBOT:
      return (h - 1 - x) * w + (w - 1 - y);
    case ORIENTATION_LEFTBOT:
      return x * w + (w - 1 - y);
    default:
      return y * w + x;
  }
}

// `manager` must be the first member: libjpeg's `err` points at it, and OnJpegError casts that
// pointer back to the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// Jumps back to the caller's setjmp, so a libjpeg error unwinds there and does not reach libjpeg's
// default exit.
void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// libjpeg-turbo's own encoding of the reference at `quality`, with the converter's settings.
std::vector<uint8_t> EncodeReference(const RgbImage& image, int quality) {
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> gray;
  // On any libjpeg error the compressor is destroyed, the buffer that jpeg_mem_dest allocated is
  // freed, and the result is empty.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = image.width;
  info.image_height = image.height;
  // A gray reference is encoded as one component taken from each pixel's R, since R = G = B there.
  info.input_components = image.gray ? 1 : 3;
  info.in_color_space = image.gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  // TRUE limits the quantization tables to baseline values.
  jpeg_set_quality(&info, quality, TRUE);
  // The same integer DCT that DecodeJpegRgb uses, so the baseline does not depend on the DCT
  // method.
  info.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&info, TRUE);
  // Sized for three components; a gray row uses only its first `width` bytes.
  std::vector<uint8_t> row(size_t{image.width} * 3);
  while (info.next_scanline < info.image_height) {
    const uint8_t* source = &image.rgb[size_t{info.next_scanline} * image.width * 3];
    for (uint32_t x = 0; x < image.width; ++x) {
      if (image.gray) {
        row[x] = source[3 * x];
      } else {
        std::copy_n(source + 3 * x, 3, &row[3 * x]);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Copied out before the buffer that libjpeg allocated with malloc is released.
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Mean squared error over every byte of `a`. Example: every byte off by 1 gives an MSE of 1, so
// 10·log10(65025) ≈ 48.1 dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
    sum += d * d;
  }
  // Identical images would take the log of infinity, so they score 99, the same cap the formula is
  // clipped to.
  if (sum == 0) return 99.0;
  return std::min(99.0, 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum));
}

// Decides what the page's tags leave open the other way (see LibtiffOtherReading); false when
// they leave nothing open.
bool ReadOtherWay(TIFF* tif) {
  uint16_t photometric = 0;
  uint16_t samples = 1;
  uint16_t extra_count = 0;
  uint16_t* extra = nullptr;
  const bool has_photometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const bool has_extra = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  // Three or more samples with no PhotometricInterpretation are made RGB with no extra samples.
  if (!has_photometric && samples >= 3) {
    // libtiff has made the samples after the first extra ones for its gray reading.
    uint16_t none[1] = {0};
    return TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1 &&
           TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t{0}, none) == 1;
  }
  // Fewer than three samples with no PhotometricInterpretation are read white-is-zero.
  if (!has_photometric) return TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) == 1;
  // An RGB page with untagged surplus samples has them marked as unassociated alpha. Example: 4
  // samples give one EXTRASAMPLE_UNASSALPHA.
  if (has_photometric && photometric == PHOTOMETRIC_RGB && samples > 3 && !has_extra) {
    std::vector<uint16_t> unassociated(samples - 3u, EXTRASAMPLE_UNASSALPHA);
    return TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(unassociated.size()),
                        unassociated.data()) == 1;
  }
  // Tags that leave nothing open; Decode then returns empty with "nothing left open".
  return false;
}

// The stored picture (`w` x `h`, RGB) turned upright by `orientation`.
RgbImage Upright(const std::vector<uint8_t>& stored, uint32_t w, uint32_t h, uint16_t orientation,
                 bool gray) {
  // Orientations 5 to 8 (LEFTTOP to LEFTBOT) swap width and height.
  const bool turned = orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
  RgbImage out;
  out.width = turned ? h : w;
  out.height = turned ? w : h;
  out.gray = gray;
  // Only the pixel order changes, so the buffer keeps the stored size.
  out.rgb.resize(stored.size());
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      std::copy_n(&stored[size_t{StoredIndex(orientation, x, y, w, h)} * 3], 3,
                  &out.rgb[(size_t{y} * out.width + x) * 3]);
    }
  }
  return out;
}

// Every sample of a page in strips, by scanline, gathered pixel after pixel (`samples` of
// `bytes` each) from contiguous or separate planes. Empty for tiled or huge pages, or when libtiff
// reports an error.
std::optional<std::vector<uint8_t>> ReadSamples(TIFF* tif, uint16_t samples, uint16_t bytes,
                                                const int& errors, uint32_t* w, uint32_t* h) {
  // A missing PlanarConfiguration counts as contiguous.
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, h);
  const uint64_t pixels = uint64_t{*w} * *h;
  // Scanline reading does not cover tiles. The cap is 2^26 pixels (64M).
  if (TIFFIsTiled(tif) || pixels == 0 || pixels > kMaxPixels) return std::nullopt;
  const size_t pixel_bytes = size_t{samples} * bytes;
  std::vector<uint8_t> out(pixels * pixel_bytes);
  std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize64(tif)));
  // With separate planes each scanline holds one sample per pixel, read once per plane. Example:
  // 16-bit RGB has pixel_bytes 6, so plane 1's sample of pixel x goes to byte x·6 + 2.
  const int planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
  for (int plane = 0; plane < planes; ++plane) {
    for (uint32_t y = 0; y < *h; ++y) {
      // `errors` refers to the counter the handler increments, so an error raised by this very
      // scanline is seen here. Rows go from 0 upward in each plane.
      if (TIFFReadScanline(tif, line.data(), y, static_cast<uint16_t>(plane)) < 0 || errors > 0)
        return std::nullopt;
      uint8_t* row = &out[size_t{y} * *w * pixel_bytes];
      for (uint32_t x = 0; x < *w; ++x) {
        if (planes == 1) {
          std::copy_n(&line[x * pixel_bytes], pixel_bytes, row + x * pixel_bytes);
        } else {
          std::copy_n(&line[size_t{x} * bytes], bytes, row + x * pixel_bytes + plane * bytes);
        }
      }
    }
  }
  return out;
}

// A signed 16-bit gray or RGB page in strips without extra samples: each value shifted by half
// the range, then scaled to 8 bits as libtiff scales unsigned 16-bit samples. Empty for any other
// layout, or when libtiff reports an error.
std::optional<RgbImage> Signed16(TIFF* tif, uint16_t orientation, const int& errors) {
  uint16_t photometric = 0;
  uint16_t samples = 1;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const bool gray = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  const uint16_t colors = gray ? 1 : 3;
  // Exactly one or three samples, so no extra samples; other photometrics are refused.
  if ((!gray && photometric != PHOTOMETRIC_RGB) || samples != colors) return std::nullopt;
  uint32_t w = 0;
  uint32_t h = 0;
  const std::optional<std::vector<uint8_t>> values = ReadSamples(tif, colors, 2, errors, &w, &h);
  if (!values) return std::nullopt;
  std::vector<uint8_t> stored(uint64_t{w} * h * 3);
  for (size_t p = 0; p < size_t{w} * h; ++p) {
    for (int c = 0; c < 3; ++c) {
      int16_t value = 0;
      // A gray page reads its single value for all three channels.
      std::memcpy(&value, &(*values)[(p * colors + (gray ? 0 : c)) * 2], 2);
      // Shifts to 0..65535 and rounds to 8 bits. Worked values: −32768 gives 128/257 = 0, 0 gives
      // 32896/257 = 128, and 32767 gives 65663/257 = 255.
      const auto level = static_cast<uint8_t>((value + 32768 + 128) / 257);
      stored[p * 3 + c] =
          photometric == PHOTOMETRIC_MINISWHITE ? static_cast<uint8_t>(255 - level) : level;
    }
  }
  return Upright(stored, w, h, orientation, gray);
}

// CMYK through `source` (closed here) into sRGB with lcms2; null when it is no CMYK profile.
cmsHTRANSFORM CmykTransform(cmsHPROFILE source) {
  // Takes ownership of `source` and closes it on every path once the transform is built. Null when
  // the profile is missing, not CMYK, or cannot be transformed.
  if (source == nullptr) return nullptr;
  cmsHTRANSFORM transform = nullptr;
  if (cmsGetColorSpace(source) == cmsSigCmykData) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    transform = cmsCreateTransform(source, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(srgb);
  }
  cmsCloseProfile(source);
  return transform;
}

// An 8-bit CMYK page in strips without extra samples, through its own CMYK profile, or, without a
// usable one, as a standard press prints it: through the press profile. Empty for any other
// layout, or when libtiff reports an error.
std::optional<RgbImage> CmykThroughProfile(TIFF* tif, uint16_t orientation, const int& errors) {
  uint16_t samples = 1;
  uint16_t bits = 1;
  uint16_t ink_set = INKSET_CMYK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &ink_set);
  // Only plain CMYK inks at 8 bits and 4 samples (no extras) are read.
  if (samples != 4 || bits != 8 || ink_set != INKSET_CMYK) return std::nullopt;
  uint32_t w = 0;
  uint32_t h = 0;
  const std::optional<std::vector<uint8_t>> cmyk = ReadSamples(tif, 4, 1, errors, &w, &h);
  if (!cmyk) return std::nullopt;
  uint32_t icc_size = 0;
  void* icc = nullptr;
  cmsSetLogErrorHandler(nullptr);
  cmsHTRANSFORM transform = nullptr;
  // The embedded profile is tried first. One that is unreadable or not CMYK falls through to the
  // profile file at CMYK_PROFILE_PATH.
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &icc_size, &icc) && icc_size > 0)
    transform = CmykTransform(cmsOpenProfileFromMem(icc, icc_size));
  if (transform == nullptr)
    transform = CmykTransform(cmsOpenProfileFromFile(CMYK_PROFILE_PATH, "r"));
  // No usable profile at all means no reference.
  if (transform == nullptr) return std::nullopt;
  std::vector<uint8_t> stored(uint64_t{w} * h * 3);
  // The samples are packed 4 bytes per pixel in and 3 out, so one call converts the whole page.
  cmsDoTransform(transform, cmyk->data(), stored.data(), static_cast<cmsUInt32Number>(w * h));
  cmsDeleteTransform(transform);
  return Upright(stored, w, h, orientation, false);
}

// `other_way` selects LibtiffOtherReading's tag changes. `note` is cleared first, so a page that
// decodes leaves it empty unless it is Lab.
std::optional<RgbImage> Decode(const std::filesystem::path& path, int index, bool other_way,
                               std::string* note) {
  note->clear();
  int errors = 0;
  int warnings = 0;
  const TiffPtr tif = OpenCounting(path, &errors, &warnings);
  // `errors` is checked both after opening and after TIFFSetDirectory, since either can report
  // without failing.
  if (!tif || errors > 0 || !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(index)) ||
      errors > 0) {
    *note = "libtiff cannot read the directory";
    return std::nullopt;
  }
  // The tags are changed on this read-only handle only, before anything below reads them.
  if (other_way && !ReadOtherWay(tif.get())) {
    *note = "nothing left open";
    return std::nullopt;
  }
  uint16_t format = SAMPLEFORMAT_UINT;
  uint16_t photometric = 0;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
  uint16_t bits = 1;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  // 8-bit signed samples are shown as their raw bytes, as the RGBA reader shows them; wider
  // signed ones are read as signed values.
  if (format == SAMPLEFORMAT_INT && bits == 16) {
    std::optional<RgbImage> signed_page = Signed16(tif.get(), orientation, errors);
    if (!signed_page) *note = "signed samples of a layout the reference does not read";
    return signed_page;
  }
  // Signed samples other than 8 and 16 bits, and floats, are refused. 8-bit signed samples fall
  // through to the RGBA reader.
  if ((format == SAMPLEFORMAT_INT && bits != 8) || format == SAMPLEFORMAT_IEEEFP) {
    *note = "signed or floating-point samples";
    return std::nullopt;
  }
  if (photometric == PHOTOMETRIC_SEPARATED) {
    // The RGBA reader's CMYK is the naive formula; CMYK is shown through its own profile, or
    // without one as a standard press prints it.
    std::optional<RgbImage> profiled = CmykThroughProfile(tif.get(), orientation, errors);
    if (!profiled) *note = "CMYK of a layout the reference does not read";
    return profiled;
  }
  // Lab is only marked; decoding continues.
  if (photometric == PHOTOMETRIC_CIELAB || photometric == PHOTOMETRIC_ICCLAB ||
      photometric == PHOTOMETRIC_ITULAB) {
    *note = "lab";
  }
  char message[1024] = {};
  TIFFRGBAImage image{};
  // Stop-on-error is 1. The 1024-byte message buffer is the size libtiff's RGBA functions expect.
  if (!TIFFRGBAImageOK(tif.get(), message) || !TIFFRGBAImageBegin(&image, tif.get(), 1, message)) {
    *note = std::string("RGBA reader: ") + message;
    return std::nullopt;
  }
  // The picture as stored; the orientation is applied below, all eight of them.
  image.req_orientation = ORIENTATION_TOPLEFT;
  // With both set to TOPLEFT libtiff applies no flip: raster row 0 is stored row 0, and
  // StoredIndex handles all eight orientations alike.
  image.orientation = ORIENTATION_TOPLEFT;
  const uint32_t w = image.width;
  const uint32_t h = image.height;
  const uint64_t pixels = uint64_t{w} * h;
  if (pixels == 0 || pixels > kMaxPixels) {
    TIFFRGBAImageEnd(&image);
    *note = "empty or huge page";
    return std::nullopt;
  }
  std::vector<uint32_t> raster(pixels);
  // The RGBA reader goes on past a strip its decoder gave up on (a fax strip that ends early is
  // only a warning), so a warning while decoding leaves no reference to trust.
  warnings = 0;
  const int ok = TIFFRGBAImageGet(&image, raster.data(), w, h);
  TIFFRGBAImageEnd(&image);
  if (!ok || errors > 0) {
    *note = "libtiff cannot decode the page";
    return std::nullopt;
  }
  if (warnings > 0) {
    *note = "libtiff warned while decoding the page";
    return std::nullopt;
  }
  const bool turned = orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
  RgbImage out;
  out.width = turned ? h : w;
  out.height = turned ? w : h;
  out.rgb.resize(pixels * 3);
  // Starts true and is cleared by the first pixel whose channels differ.
  out.gray = true;
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      const uint32_t p = raster[StoredIndex(orientation, x, y, w, h)];
      // Premultiplied: flattening onto white adds back what alpha let through.
      const uint32_t white = 255 - TIFFGetA(p);
      const uint32_t c[3] = {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)};
      uint8_t* dst = &out.rgb[(size_t{y} * out.width + x) * 3];
      for (int k = 0; k < 3; ++k) dst[k] = static_cast<uint8_t>(std::min(255u, c[k] + white));
      if (dst[0] != dst[1] || dst[1] != dst[2]) out.gray = false;
    }
  }
  return out;
}

}  // namespace

std::optional<RgbImage> LibtiffReference(const std::filesystem::path& path, int index,
                                         std::string* note) {
  return Decode(path, index, false, note);
}

// The reason for an empty result is dropped.
std::optional<RgbImage> LibtiffOtherReading(const std::filesystem::path& path, int index) {
  std::string note;
  return Decode(path, index, true, &note);
}

// Only the first-directory pointer in the header changes, so the other directories and the chain
// stay where they were.
std::optional<std::vector<uint8_t>> PageAsFirst(const std::filesystem::path& path, int index) {
  int errors = 0;
  uint64_t offset = 0;
  bool big_endian = false;
  bool big_tiff = false;
  {
    const TiffPtr tif = OpenCounting(path, &errors);
    if (!tif || !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(index))) return std::nullopt;
    offset = TIFFCurrentDirOffset(tif.get());
    big_endian = TIFFIsBigEndian(tif.get());
    big_tiff = TIFFIsBigTIFF(tif.get());
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // The first-directory offset sits at byte 4 as 4 bytes in classic TIFF, and at byte 8 as 8 bytes
  // in BigTIFF.
  const size_t at = big_tiff ? 8 : 4;
  const size_t width = big_tiff ? 8 : 4;
  // A file too short for that field gives no result.
  if (bytes.size() < at + width) return std::nullopt;
  for (size_t i = 0; i < width; ++i) {
    // Written in the file's byte order. Example: offset 0x1234 in classic little-endian gives
    // bytes 4 to 7 = 34 12 00 00.
    bytes[at + (big_endian ? width - 1 - i : i)] = static_cast<uint8_t>(offset >> (8 * i));
  }
  return bytes;
}

namespace {

// libtiff's messages while the data is decoded, for LibtiffFindsDamage.
struct DecodeMessages {
  // `decoding` is true only around each decode call, so messages from opening and from the
  // directory are ignored. `damage` keeps only the first message that counts.
  bool decoding = false;
  std::string damage;
};

// libtiff 4.5's decoder warnings of data missing or garbled (fax, libjpeg, PackBits, JBIG,
// PixarLog); its other warnings (old LZW codes, no end code, surplus dropped, subsampling) leave
// the picture whole.
bool DamageWarning(const std::string& text) {
  // libjpeg: junk after the last scan, before the end marker.
  if (text.find("before marker 0xd9") != std::string::npos) return false;
  // Plain substring search over "module: text". The end-marker exception above is checked first,
  // so it wins over any phrase here.
  for (const char* words :
       {"Premature EOL", "Premature EOF", "Line length mismatch", "Premature end", "Corrupt JPEG",
        "Improper JPEG strip/tile size", "too many scanlines", "lack of data", "Not enough data",
        "Only decoded", "data truncated"}) {
    if (text.find(words) != std::string::npos) return true;
  }
  return false;
}

void Note(void* user_data, bool error, const char* module, const char* fmt, va_list ap) {
  auto* messages = static_cast<DecodeMessages*>(user_data);
  // Once damage is recorded, later messages are ignored, so the first one is reported.
  if (!messages->decoding || !messages->damage.empty()) return;
  char text[512];
  // The formatted text is cut at 511 characters.
  std::vsnprintf(text, sizeof text, fmt, ap);
  const std::string message = std::string(module != nullptr ? module : "") + ": " + text;
  // The stems match both "Memory" and "memory", "Allocation" and "allocate". Such errors, for
  // example the single-allocation cap set in LibtiffFindsDamage refusing a buffer, are not counted
  // as damage.
  const bool memory =
      message.find("emory") != std::string::npos || message.find("llocat") != std::string::npos;
  // Every other error counts; a warning counts only when DamageWarning accepts it.
  if ((error && !memory) || (!error && DamageWarning(message))) messages->damage = message;
}

// Adapts Note to libtiff's error handler signature; returning 1 keeps the message from libtiff's
// global handlers.
int NoteError(TIFF*, void* user_data, const char* module, const char* fmt, va_list ap) {
  Note(user_data, true, module, fmt, ap);
  return 1;
}

// Adapts Note to libtiff's warning handler signature; returning 1 keeps the message from libtiff's
// global handlers.
int NoteWarning(TIFF*, void* user_data, const char* module, const char* fmt, va_list ap) {
  Note(user_data, false, module, fmt, ap);
  return 1;
}

// Pages whose decoded strips together exceed this are not judged for damage.
constexpr uint64_t kMaxDecodedBytes = uint64_t{256} << 20;

}  // namespace

std::optional<std::string> LibtiffFindsDamage(const std::filesystem::path& path, int index) {
  // The file's raw bytes, the source of each strip's data and of TiffEditor's table.
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  DecodeMessages messages;
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, NoteError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, NoteWarning, &messages);
  // libtiff refuses any single allocation over 256 MiB; Note does not count that refusal as
  // damage.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxDecodedBytes));
  const TiffPtr tif(TIFFOpenExt(path.string().c_str(), "r", options));
  TIFFOpenOptionsFree(options);
  if (!tif || !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(index))) return std::nullopt;
  TIFF* t = tif.get();
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  // Old-style JPEG keeps its data where libtiff's own hacks find it, not in single strips.
  if (compression == COMPRESSION_OJPEG) return std::nullopt;
  const bool tiled = TIFFIsTiled(t) != 0;
  // Stored strips or tiles over all planes.
  const uint32_t chunks = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
  // libtiff's table against the stored one.
  const TiffEditor raw(bytes);
  const std::vector<uint64_t> directories = raw.Directories();
  // libtiff's current directory is found by its offset in the chain TiffEditor walks, so the raw
  // tags are read from the same directory.
  const auto here = std::find(directories.begin(), directories.end(), TIFFCurrentDirOffset(t));
  if (here == directories.end() || chunks == 0) return std::nullopt;
  const int dir = static_cast<int>(here - directories.begin());
  const uint16_t offsets_tag = tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS;
  const uint16_t counts_tag = tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS;
  // A different number of entries means libtiff's table is not the stored one.
  if (raw.Count(dir, offsets_tag) != chunks || raw.Count(dir, counts_tag) != chunks) {
    return std::nullopt;
  }
  uint32_t height = 0;
  uint32_t rows_per_strip = 0;
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  // Clamped to 1..height, so the default RowsPerStrip, which exceeds any height, becomes the
  // height.
  rows_per_strip = std::max<uint32_t>(1, std::min(rows_per_strip, height));
  // Example: height 32 and 10 rows per strip give 4 strips per plane. Strip 7 is plane 1, strip 3:
  // its first row is 30 and it decodes min(10, 2) = 2 rows.
  const uint32_t per_plane = std::max<uint32_t>(1, (height + rows_per_strip - 1) / rows_per_strip);
  uint64_t decoded = 0;
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < chunks; ++i) {
    const uint64_t offset = TIFFGetStrileOffset(t, i);
    const uint64_t count = TIFFGetStrileByteCount(t, i);
    // An offset of 0 or past the end, or a count of 0, leaves libtiff's reading in doubt.
    if (offset == 0 || count == 0 || offset >= bytes.size()) return std::nullopt;
    // Any value libtiff replaced, such as an estimated byte count, differs from the stored entry.
    if (raw.Get(dir, offsets_tag, i) != offset || raw.Get(dir, counts_tag, i) != count) {
      return std::nullopt;
    }
    const uint32_t first_row = (i % per_plane) * rows_per_strip;
    const uint64_t size = tiled ? TIFFTileSize64(t)
                                : TIFFVStripSize64(t, std::min(rows_per_strip, height - first_row));
    decoded += size;
    if (size == 0 || decoded > kMaxDecodedBytes) return std::nullopt;
    // A byte count that runs past the end of the file is cut at the end.
    std::vector<uint8_t> data(
        bytes.begin() + static_cast<ptrdiff_t>(offset),
        bytes.begin() + static_cast<ptrdiff_t>(offset + std::min(count, bytes.size() - offset)));
    // Zeroed and sized to the whole decoded strip or tile.
    out.assign(size, 0);
    messages.decoding = true;
    const int ok = TIFFReadFromUserBuffer(t, i, data.data(), static_cast<tmsize_t>(data.size()),
                                          out.data(), static_cast<tmsize_t>(out.size()));
    messages.decoding = false;
    // A recorded message is returned before the call's own result is checked.
    if (!messages.damage.empty()) return messages.damage;
    if (!ok)
      return std::string("libtiff cannot decode ") + (tiled ? "tile " : "strip ") +
             std::to_string(i);
  }
  return std::nullopt;
}

// Errors are counted only to keep libtiff's messages from being printed; the count is libtiff's
// own.
int LibtiffPageCount(const std::filesystem::path& path) {
  int errors = 0;
  const TiffPtr tif = OpenCounting(path, &errors);
  return tif ? static_cast<int>(TIFFNumberOfDirectories(tif.get())) : 0;
}

std::optional<RgbImage> DecodeJpegRgb(const std::vector<uint8_t>& bytes) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  RgbImage image;
  // On any libjpeg error the decompressor is destroyed and the result is empty.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Recorded before RGB output is requested, so a gray JPEG is still marked gray while libjpeg
  // spreads it to three equal channels.
  image.gray = info.num_components == 1;
  info.out_color_space = JCS_RGB;
  info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&info);
  image.width = info.output_width;
  image.height = info.output_height;
  image.rgb.resize(size_t{image.width} * image.height * 3);
  while (info.output_scanline < info.output_height) {
    // Each scanline is decoded straight into its place in the image.
    JSAMPROW row = image.rgb.data() + size_t{info.output_scanline} * image.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return image;
}

Match CompareWithReference(const RgbImage& jpeg, const RgbImage& reference, int quality,
                           double allowance) {
  Match match;
  std::ostringstream detail;
  // Sizes that differ leave `matched` false and `psnr` at 0.
  if (jpeg.width != reference.width || jpeg.height != reference.height) {
    detail << "JPEG " << jpeg.width << "x" << jpeg.height << ", libtiff " << reference.width << "x"
           << reference.height;
    match.detail = detail.str();
    return match;
  }
  // If encoding fails, the empty bytes make decoding fail too, and the baseline falls back to 99.
  const std::optional<RgbImage> own = DecodeJpegRgb(EncodeReference(reference, quality));
  match.psnr = Psnr(jpeg.rgb, reference.rgb);
  match.baseline = own ? Psnr(own->rgb, reference.rgb) : 99.0;
  // Example: a baseline of 42.0 dB with an allowance of 1.0 needs a PSNR of at least 41.0 dB.
  match.matched = match.psnr >= match.baseline - allowance;
  detail.precision(3);
  detail << "PSNR " << match.psnr << " dB, libjpeg-turbo alone " << match.baseline << " dB";
  match.detail = detail.str();
  return match;
}

}  // namespace halcyra::pipeline::testing
