// The resize alone, in process: a binary PPM or PGM (as vips writes it) held in memory and fed
// row by row through the page converter's ResizeWriter into a sink that keeps nothing. Prints
// the seconds of the fastest of RUNS runs (the least disturbed by other work), to set beside
// `vips resize` of the same pixels.
//   resize_speed IMAGE.ppm OUT_WIDTH OUT_HEIGHT [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pixels/resize.h"

namespace {

using halcyra::converter::ResizePlan;
using halcyra::converter::ResizeWriter;
using halcyra::converter::RowWriter;

class Discard : public RowWriter {
 public:
  void WriteRow(const uint8_t* row) override { last_ = row[0]; }
  uint8_t last_ = 0;
};

// Skips blanks and comment lines, then reads a number.
long Number(const std::vector<char>& bytes, size_t& at) {
  for (;;) {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    if (at < bytes.size() && bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
      continue;
    }
    break;
  }
  long value = 0;
  while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
    value = value * 10 + (bytes[at++] - '0');
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: resize_speed IMAGE.ppm OUT_WIDTH OUT_HEIGHT [RUNS]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) {
    std::fprintf(stderr, "resize_speed: %s is no binary PPM or PGM\n", argv[1]);
    return 2;
  }
  const int components = bytes[1] == '6' ? 3 : 1;
  size_t at = 2;
  const long width = Number(bytes, at);
  const long height = Number(bytes, at);
  Number(bytes, at);  // maximum value
  ++at;
  const size_t row_bytes = static_cast<size_t>(width) * components;
  if (width <= 0 || height <= 0 || bytes.size() < at + row_bytes * height) {
    std::fprintf(stderr, "resize_speed: %s is cut short\n", argv[1]);
    return 2;
  }
  ResizePlan plan;
  plan.active = true;
  plan.in_width = static_cast<uint32_t>(width);
  plan.in_height = static_cast<uint32_t>(height);
  plan.out_width = static_cast<uint32_t>(std::atol(argv[2]));
  plan.out_height = static_cast<uint32_t>(std::atol(argv[3]));
  const int runs = argc == 5 ? std::max(1, std::atoi(argv[4])) : 5;
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    Discard sink;
    const auto start = std::chrono::steady_clock::now();
    {
      ResizeWriter resize(plan, components, sink);
      for (long y = 0; y < height; ++y) {
        resize.WriteRow(reinterpret_cast<const uint8_t*>(bytes.data() + at + y * row_bytes));
      }
    }
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("%.4f\n", seconds.front());
  return 0;
}
