#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixels/resize.h"
#include "read/tiff_file.h"
#include "write/jpeg_sink.h"

namespace halcyra::converter {

// How a page is encoded beyond its quality; the defaults give the JPEG as it always was.
struct EncodeOptions {
  int quality = 85;
  ResizeRequest resize;
  Subsampling subsampling = Subsampling::k420;
  bool progressive = false;
  uint64_t max_bytes = 0;  // a cap on the whole file; 0: none
};

// Decodes the first page of `file` and encodes it into `sink` at `quality`.
// Throws ConvertError saying why when it cannot. A page delivered short of
// something it carries (its metadata) says what and why in `warning`.
void EncodePage(const TiffFile& file, int quality, JpegSink& sink, std::string* warning = nullptr);
// The same with every option but the cap (options.max_bytes is ignored).
void EncodePage(const TiffFile& file, const EncodeOptions& options, JpegSink& sink,
                std::string* warning = nullptr);

// A page encoded under a size cap.
struct CappedJpeg {
  std::vector<uint8_t> bytes;
  int quality = 0;    // the one it was encoded at
  int encodes = 0;    // how many encodes the search took
  bool over = false;  // even quality 1 is over the cap: these are quality 1's bytes
};
// Decodes the page once, holding its final rows, and encodes them in memory at the highest
// quality from options.quality down whose file fits options.max_bytes: that quality first, then
// a bisection below it (about seven encodes for quality 100).
CappedJpeg EncodePageCapped(const TiffFile& file, const EncodeOptions& options,
                            std::string* warning = nullptr);

}  // namespace halcyra::converter
