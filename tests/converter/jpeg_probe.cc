/*
 * Decodes JPEG bytes with libjpeg into a DecodedJpeg that holds the pixels and the header facts
 * tests check: the ICC profile, progression, and JFIF density. It also encodes gray or RGB pixels
 * into a JPEG, computes the PSNR of two byte images, and reads or writes whole files. During
 * decoding, libjpeg's fatal errors are sent by longjmp back into DecodeInto, so DecodeJpeg can
 * return the formatted message instead of the process ending.
 */
#include "jpeg_probe.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

namespace halcyra::converter::testing {
namespace {

// The base member must come first, so that the jpeg_error_mgr pointer libjpeg hands back in
// cinfo->err can be cast to the whole struct in OnError; jump is the return point armed in
// DecodeInto, and message receives the error text.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's error_exit and never returns: it formats the error into
// ErrorManager::message, then jumps back to the setjmp in DecodeInto.
void OnError(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
  cinfo->err->format_message(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// Kept free of objects with destructors because of the longjmp.
bool DecodeInto(const std::vector<uint8_t>* bytes, DecodedJpeg* out, ErrorManager* errors,
                jpeg_decompress_struct* cinfo) {
  cinfo->err = jpeg_std_error(&errors->base);
  errors->base.error_exit = OnError;
  jpeg_create_decompress(cinfo);
  // setjmp yields 0 when first armed and nonzero after OnError jumps here; out may then be partly
  // filled, and only ok and error are meaningful.
  if (setjmp(errors->jump)) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  jpeg_mem_src(cinfo, bytes->data(), static_cast<unsigned long>(bytes->size()));  // NOLINT
  // APP2 markers must be kept before the header is read, or jpeg_read_icc_profile finds no profile
  // chunks to join.
  jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);
  JOCTET* icc = nullptr;
  unsigned int icc_size = 0;
  // The profile buffer is allocated by libjpeg with malloc, hence std::free once it is copied.
  if (jpeg_read_icc_profile(cinfo, &icc, &icc_size)) {
    out->icc.assign(icc, icc + icc_size);
    std::free(icc);
  }
  out->progressive = jpeg_has_multiple_scans(cinfo);
  // Density is only meaningful with a JFIF marker; without one, -1 is left, matching DecodedJpeg's
  // default.
  out->density_unit = cinfo->saw_JFIF_marker ? cinfo->density_unit : -1;
  out->x_density = cinfo->X_density;
  out->y_density = cinfo->Y_density;
  jpeg_start_decompress(cinfo);
  out->width = cinfo->output_width;
  out->height = cinfo->output_height;
  out->components = cinfo->output_components;
  out->pixels.resize(size_t{out->width} * out->height * out->components);
  // Reads one row per call into its place: row 5 of a 32-wide RGB image starts at 5 * 32 * 3 =
  // 480.
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = &out->pixels[size_t{cinfo->output_scanline} * out->width * out->components];
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  return true;
}

}  // namespace

DecodedJpeg DecodeJpeg(const std::vector<uint8_t>& bytes) {
  DecodedJpeg out;
  // The error manager and decompressor live in this frame, so the longjmp only leaves DecodeInto,
  // which owns nothing needing a destructor.
  ErrorManager errors{};
  jpeg_decompress_struct cinfo{};
  // Empty input gets its own message and never reaches libjpeg.
  if (bytes.empty()) {
    out.error = "no bytes";
    return out;
  }
  out.ok = DecodeInto(&bytes, &out, &errors, &cinfo);
  if (!out.ok) out.error = errors.message;
  return out;
}

DecodedJpeg DecodeJpegFile(const std::filesystem::path& path) {
  return DecodeJpeg(ReadBytes(path));
}

// Uses libjpeg's standard error manager, so an encoding error ends the process rather than
// returning.
std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, int components,
                                const std::vector<uint8_t>& pixels, int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;  // NOLINT(runtime/int)
  // libjpeg allocates and grows buffer itself, and sets size when compression finishes.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the color space must be set before it.
  jpeg_set_defaults(&cinfo);
  // A quality of 0 keeps the defaults; TRUE limits the tables to baseline values.
  if (quality > 0) jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < height) {
    JSAMPROW row = const_cast<JSAMPROW>(&pixels[size_t{cinfo.next_scanline} * width * components]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The bytes are copied out before the compressor is destroyed; buffer is then released with
  // std::free.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> EncodeRgbJpeg(uint32_t width, uint32_t height,
                                   const std::vector<uint8_t>& rgb) {
  return EncodeJpeg(width, height, 3, rgb);
}

// PSNR = 10·log10(255² / mean squared error); if every byte differs by 1, the MSE is 1 and the
// result is about 48.13 dB. Sizes that differ, or empty input, give 0.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
    sum += d * d;
  }
  // Identical images would divide by zero, so they report infinity.
  if (sum == 0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.size())));
}

// A file that cannot be opened reads as an empty vector, which DecodeJpeg reports as "no bytes".
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates any existing file; write failures are not reported.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace halcyra::converter::testing
