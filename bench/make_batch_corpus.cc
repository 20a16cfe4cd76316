// Writes the whole-batch benchmark's inputs (bench/batch.sh). Deterministic.
//   fax-g4.tif            A4 fax pages (G4, 1728x2292 at 204x196 dpi) of the synthetic document
//   mixed/NNN-LAYOUT.tif  a batch in every layout of the bench corpus, every tenth file 5-10 pages
//   one-pixel-short.tif   1x1 pages, few
//   one-pixel-long.tif    1x1 pages, four times as many: the per-page cost must not grow
//   scans/NNN.tif         single-page 640x480 grey LZW scans, a folder a user has most often
//   one-pixel-memory.tif  1x1 pages, twenty times the first sample's count: memory must stay flat
//   make_batch_corpus OUTDIR [full|small]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "layout_writer.h"

using halcyra::bench::kVariants;
using halcyra::bench::PageGeometry;
using halcyra::bench::Variant;
using halcyra::bench::WriteFile;

namespace {

struct Counts {
  int fax_pages;
  int mixed_files;
  int short_pages;
  int long_pages;
  int scans;
  int memory_pages;
};

constexpr const Variant& kFax = kVariants[0];    // a-bilevel-g4
constexpr const Variant& kPixel = kVariants[1];  // b-gray8-lzw

bool WriteMixed(const std::string& folder, int files, const PageGeometry& geometry) {
  constexpr int kLayouts = sizeof(kVariants) / sizeof(kVariants[0]);
  std::filesystem::create_directories(folder);
  bool ok = true;
  for (int i = 0; i < files; ++i) {
    // The layouts take turns; the multi-page file of each ten moves on by one layout, so that
    // every layout comes multi-page too.
    const int ten = i / 10;
    const Variant& v = kVariants[(i + ten) % kLayouts];
    const int pages = i % 10 == 9 ? 5 + ten % 6 : 1;
    char name[64];
    std::snprintf(name, sizeof name, "/%03d-%s.tif", i, v.file);
    ok = ok && WriteFile(folder + name, std::vector<const Variant*>(pages, &v), geometry,
                         static_cast<uint32_t>(i * 16 + 1));
  }
  return ok;
}

bool WriteScans(const std::string& folder, int files) {
  std::filesystem::create_directories(folder);
  bool ok = true;
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%03d.tif", i);
    ok = ok && WriteFile(folder + name, {&kPixel}, {640, 480}, static_cast<uint32_t>(i * 7 + 3));
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_batch_corpus OUTDIR [full|small]\n");
    return 2;
  }
  const std::string out = argv[1];
  const bool full = argc < 3 || std::string(argv[2]) == "full";
  const Counts counts =
      full ? Counts{500, 200, 1000, 4000, 300, 20000} : Counts{20, 20, 50, 200, 30, 2000};
  const PageGeometry a4 = full ? PageGeometry{2480, 3508} : PageGeometry{874, 1240};
  bool ok = WriteFile(out + "/fax-g4.tif", std::vector<const Variant*>(counts.fax_pages, &kFax),
                      {1728, 2292, 204, 196});
  ok = ok && WriteMixed(out + "/mixed", counts.mixed_files, a4);
  ok = ok && WriteFile(out + "/one-pixel-short.tif",
                       std::vector<const Variant*>(counts.short_pages, &kPixel), {1, 1});
  ok = ok && WriteFile(out + "/one-pixel-long.tif",
                       std::vector<const Variant*>(counts.long_pages, &kPixel), {1, 1});
  ok = ok && WriteScans(out + "/scans", counts.scans);
  ok = ok && WriteFile(out + "/one-pixel-memory.tif",
                       std::vector<const Variant*>(counts.memory_pages, &kPixel), {1, 1});
  return ok ? 0 : 1;
}
