// PSNR of a JPEG against an independent decode of the page it was made from.
//   page_psnr REFERENCE JPEG [REFERENCE_OUT]
// REFERENCE is a TIFF, decoded with libtiff's RGBA reader (first page, alpha
// flattened onto white; gray floating-point pages, which that reader refuses,
// from libtiff's strips scaled from 0..1 or else their own range; Lab pages
// are refused, the RGBA reader's white being off), or a binary PGM/PPM (as
// libvips writes it). Prints
// the PSNR in dB ("inf" when equal). Exit 2 when the reference cannot be
// decoded, 1 when the JPEG cannot or the sizes differ. With REFERENCE_OUT,
// also writes the reference there as PPM (PGM when the JPEG is gray), e.g.
// for cjpeg to show what JPEG alone costs on the page.
// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// An image as 8-bit RGB.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
};

// One-sample float pages, a scanline at a time.
bool ReadGrayFloat(TIFF* tif, Image* image) {
  uint16_t format = 0;
  uint16_t bits = 0;
  uint16_t samples = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  if (format != SAMPLEFORMAT_IEEEFP || samples != 1 || (bits != 32 && bits != 64)) return false;
  std::vector<double> values;
  std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
  for (uint32_t y = 0; y < image->height; ++y) {
    if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return false;
    for (uint32_t x = 0; x < image->width; ++x) {
      if (bits == 32) {
        float f;
        std::memcpy(&f, &line[4 * x], 4);
        values.push_back(f);
      } else {
        double d;
        std::memcpy(&d, &line[8 * x], 8);
        values.push_back(d);
      }
    }
  }
  if (values.empty()) return false;
  double low = 0;
  double high = 1;
  const auto [min, max] = std::minmax_element(values.begin(), values.end());
  if (*min < 0 || *max > 1) {
    low = *min;
    high = *max;
  }
  image->rgb.resize(values.size() * 3);
  for (size_t i = 0; i < values.size(); ++i) {
    const double v = high > low ? (values[i] - low) * 255 / (high - low) : 0;
    std::fill_n(&image->rgb[3 * i], 3,
                static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))));
  }
  return true;
}

bool ReadTiff(const char* path, Image* image) {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  TIFF* tif = TIFFOpen(path, "r");
  if (tif == nullptr) return false;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &image->width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &image->height);
  char message[1024] = {};
  uint16_t photometric = 0;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  if (photometric == PHOTOMETRIC_CIELAB || photometric == PHOTOMETRIC_ICCLAB ||
      photometric == PHOTOMETRIC_ITULAB) {
    // The RGBA reader's Lab conversion does not turn Lab white into white.
    std::fprintf(stderr, "page_psnr: Lab pages need another reference\n");
    TIFFClose(tif);
    return false;
  }
  if (!TIFFRGBAImageOK(tif, message)) {
    const bool ok = ReadGrayFloat(tif, image);
    if (!ok) std::fprintf(stderr, "page_psnr: %s\n", message);
    TIFFClose(tif);
    return ok;
  }
  std::vector<uint32_t> raster(size_t{image->width} * image->height);
  const bool ok =
      !raster.empty() && TIFFReadRGBAImageOriented(tif, image->width, image->height, raster.data(),
                                                   ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
  if (!ok) return false;
  image->rgb.resize(raster.size() * 3);
  for (size_t i = 0; i < raster.size(); ++i) {
    // Premultiplied: flattening onto white adds back what alpha let through.
    const uint32_t white = 255 - TIFFGetA(raster[i]);
    const uint32_t c[3] = {TIFFGetR(raster[i]), TIFFGetG(raster[i]), TIFFGetB(raster[i])};
    for (int k = 0; k < 3; ++k)
      image->rgb[3 * i + k] = static_cast<uint8_t>(std::min(255u, c[k] + white));
  }
  return true;
}

bool ReadPnm(const char* path, Image* image) {
  std::ifstream in(path, std::ios::binary);
  // Header fields, skipping comment lines (libvips writes one).
  const auto field = [&in]() {
    std::string token;
    while (in >> token && token[0] == '#') std::getline(in, token);
    return token;
  };
  const std::string magic = field();
  image->width = static_cast<uint32_t>(std::strtoul(field().c_str(), nullptr, 10));
  image->height = static_cast<uint32_t>(std::strtoul(field().c_str(), nullptr, 10));
  const int max = std::atoi(field().c_str());
  in.get();
  if (!in || (magic != "P5" && magic != "P6") || max != 255) return false;
  const int channels = magic == "P5" ? 1 : 3;
  std::vector<uint8_t> data(size_t{image->width} * image->height * channels);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!in) return false;
  image->rgb.resize(size_t{image->width} * image->height * 3);
  for (size_t i = 0; i < image->rgb.size() / 3; ++i) {
    for (int k = 0; k < 3; ++k)
      image->rgb[3 * i + k] = data[i * channels + (channels == 3 ? k : 0)];
  }
  return true;
}

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// Also says whether the JPEG is gray, so that only one channel is compared.
bool ReadJpeg(const char* path, Image* image, bool* gray) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *gray = info.num_components == 1;
  image->width = info.output_width;
  image->height = info.output_height;
  image->rgb.resize(size_t{image->width} * image->height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image->rgb.data() + size_t{info.output_scanline} * image->width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

bool WritePnm(const char* path, const Image& image, bool gray) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "%s\n%u %u\n255\n", gray ? "P5" : "P6", image.width, image.height);
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    const uint8_t* r = &image.rgb[i];
    if (gray) {
      std::fputc(static_cast<int>(std::lround(0.299 * r[0] + 0.587 * r[1] + 0.114 * r[2])), file);
    } else {
      std::fwrite(r, 1, 3, file);
    }
  }
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: page_psnr REFERENCE JPEG [REFERENCE_OUT]\n");
    return 2;
  }
  Image reference;
  char magic[2] = {};
  std::ifstream(argv[1], std::ios::binary).read(magic, 2);
  const bool pnm = magic[0] == 'P' && (magic[1] == '5' || magic[1] == '6');
  if (!(pnm ? ReadPnm(argv[1], &reference) : ReadTiff(argv[1], &reference))) {
    std::fprintf(stderr, "page_psnr: cannot decode the reference %s\n", argv[1]);
    return 2;
  }
  Image jpeg;
  bool gray = false;
  if (!ReadJpeg(argv[2], &jpeg, &gray)) {
    std::fprintf(stderr, "page_psnr: cannot decode %s\n", argv[2]);
    return 1;
  }
  if (jpeg.width != reference.width || jpeg.height != reference.height) {
    std::fprintf(stderr, "page_psnr: %ux%u against a reference of %ux%u\n", jpeg.width, jpeg.height,
                 reference.width, reference.height);
    return 1;
  }
  if (argc == 4 && !WritePnm(argv[3], reference, gray)) {
    std::fprintf(stderr, "page_psnr: cannot write %s\n", argv[3]);
    return 1;
  }
  // A gray JPEG is compared with the reference's luma.
  double sum = 0;
  size_t count = 0;
  for (size_t i = 0; i < jpeg.rgb.size(); i += 3) {
    const uint8_t* r = &reference.rgb[i];
    if (gray) {
      const double luma = 0.299 * r[0] + 0.587 * r[1] + 0.114 * r[2];
      const double d = jpeg.rgb[i] - std::round(luma);
      sum += d * d;
      ++count;
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      const double d = static_cast<double>(jpeg.rgb[i + k]) - r[k];
      sum += d * d;
      ++count;
    }
  }
  if (sum == 0) {
    std::printf("inf\n");
  } else {
    std::printf("%.2f\n", 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(count) / sum));
  }
  return 0;
}
