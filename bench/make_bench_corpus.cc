// Writes the benchmark pages: one synthetic office document (paper tone, header
// band, a photo-like picture, a bar chart, lines of glyph strokes, light sensor
// noise) stored in each layout the converter must handle. Deterministic.
//   make_bench_corpus OUTDIR [full|small]
#include <cstdio>
#include <string>
#include <vector>

#include "layout_writer.h"

using halcyra::bench::Kind;
using halcyra::bench::kVariants;
using halcyra::bench::Variant;
using halcyra::bench::WriteFile;

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_bench_corpus OUTDIR [full|small]\n");
    return 2;
  }
  const std::string out = argv[1];
  const bool full = argc < 3 || std::string(argv[2]) == "full";
  const uint32_t width = full ? 2480 : 874;
  const uint32_t height = full ? 3508 : 1240;
  bool ok = true;
  for (const Variant& v : kVariants)
    ok = ok && WriteFile(out + "/" + v.file + ".tif", {&v}, {width, height});
  const int mix[] = {0, 1, 2, 4, 0, 8, 0, 1, 3, 0};  // a b c e a i a b d a
  std::vector<const Variant*> pages;
  for (int i : mix) pages.push_back(&kVariants[i]);
  ok = ok && WriteFile(out + "/k-multipage-10.tif", pages, {width, height});
  if (full) {
    static constexpr Variant large = {"l-large-rgb-lzw", Kind::kRgb, COMPRESSION_LZW, 2, 0};
    ok = ok && WriteFile(out + "/l-large-rgb-lzw.tif", {&large}, {10000, 10000});
  }
  return ok ? 0 : 1;
}
