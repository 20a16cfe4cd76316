// libFuzzer entry: any bytes, read as a TIFF and encoded as JPEG in memory.
#include <cstddef>
#include <cstdint>
#include <new>

#include "convert_error.h"
#include "encode_page.h"
#include "read/tiff_file.h"
#include "read/tiff_header.h"
#include "write/jpeg_sink.h"

namespace {

// Huge pages are legitimate but make each run slow; the decoders are the
// same at any size.
constexpr uint64_t kMaxFuzzSamples = uint64_t{16} << 20;

bool SmallEnough(TIFF* tif) {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t samples = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  return uint64_t{width} * height * (samples > 4 ? samples : 4) <= kMaxFuzzSamples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace halcyra::converter;  // NOLINT(build/namespaces)
  try {
    CheckTiffHeader(data, size, size);
    const TiffFile file = TiffFile::OpenMemory(data, size);
    if (!SmallEnough(file.tif())) return 0;
    JpegSink sink(nullptr);
    EncodePage(file, 75, sink);
  } catch (const ConvertError&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
