#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "read/page_info.h"
#include "write/row_writer.h"

namespace halcyra::converter {

// One application segment: marker code (JPEG_APP0 + n) and its bytes after
// the length field.
struct JpegMarker {
  int code = 0;
  std::vector<uint8_t> bytes;
};

// The most one segment can hold after its length field.
inline constexpr size_t kMaxMarkerBytes = 65533;

// How the colour pages' chroma is sampled. k420 is libjpeg's own default; kAuto keeps full chroma
// at quality 90 and above, where halving it would cost more than the quality saves.
enum class Subsampling { k420, kAuto, k444, k422 };

struct JpegSettings {
  uint32_t width = 0;
  uint32_t height = 0;
  int components = 3;  // 1 gray, 3 RGB
  int quality = 85;
  Subsampling subsampling = Subsampling::k420;
  bool progressive = false;
  bool optimize_coding = false;  // Huffman tables made for the page (implied by progressive)
  Density density;
  std::vector<uint8_t> icc;  // embedded as given when not empty
  // Written in order right after the JFIF header, before the ICC profile;
  // any longer than kMaxMarkerBytes is left out.
  std::vector<JpegMarker> markers;
};

// A baseline JPEG encoder fed one row at a time. libjpeg errors become
// ConvertError.
class JpegSink : public RowWriter {
 public:
  // Writes to `file`, or to memory (see memory_output) when it is null.
  explicit JpegSink(FILE* file);
  ~JpegSink() override;
  JpegSink(const JpegSink&) = delete;
  JpegSink& operator=(const JpegSink&) = delete;

  void Start(const JpegSettings& settings);
  void WriteRow(const uint8_t* row) override;
  void Finish();
  // The encoded bytes when writing to memory, after Finish.
  std::vector<uint8_t> memory_output() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace halcyra::converter
