#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace halcyra::converter::testing {

// A JPEG decoded back with libjpeg, with the header facts tests check.
struct DecodedJpeg {
  bool ok = false;
  std::string error;
  uint32_t width = 0;
  uint32_t height = 0;
  int components = 0;
  bool progressive = false;
  int density_unit = -1;
  int x_density = 0;
  int y_density = 0;
  std::vector<uint8_t> icc;
  std::vector<uint8_t> pixels;  // row after row, components bytes per pixel

  const uint8_t* At(uint32_t x, uint32_t y) const {
    return &pixels[(size_t{y} * width + x) * components];
  }
};

DecodedJpeg DecodeJpeg(const std::vector<uint8_t>& bytes);
DecodedJpeg DecodeJpegFile(const std::filesystem::path& path);

// Encodes `pixels` (1 gray or 3 RGB components a pixel) as a JPEG with libjpeg alone, at
// `quality` (0: libjpeg's default).
std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, int components,
                                const std::vector<uint8_t>& pixels, int quality = 0);
// Encodes `pixels` (RGB) as a JPEG, for a "JPEG renamed to .tif" input.
std::vector<uint8_t> EncodeRgbJpeg(uint32_t width, uint32_t height,
                                   const std::vector<uint8_t>& rgb);

// PSNR in dB between two equally sized byte images (infinity when equal).
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace halcyra::converter::testing
