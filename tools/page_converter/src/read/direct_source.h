#pragma once

#include <vector>

#include "pixels/pixel_mapper.h"
#include "read/band_reader.h"
#include "read/row_source.h"

namespace halcyra::converter {

// Our own decoding: libtiff's raw strips and tiles, unpacked by PixelMapper.
class DirectSource : public RowSource {
 public:
  DirectSource(const TiffFile& file, const PageInfo& page, const SampleLayout& layout);

  uint32_t band_count() const override { return reader_.band_count(); }
  uint32_t band_height(uint32_t band) const override { return reader_.band_height(band); }
  bool sequential_only() const override { return reader_.sequential_only(); }
  void ReadBand(uint32_t band) override { reader_.Read(band); }
  const uint8_t* Row(uint32_t row) override;

 private:
  BandReader reader_;
  PixelMapper mapper_;
  std::vector<const uint8_t*> planes_;
};

// Sets the range floats and 32-bit integers are scaled from. Floats within
// 0..1 keep that scale; 32-bit integers take SMinSampleValue..SMaxSampleValue
// when the page gives a usable pair. Otherwise the range the samples span over
// the whole page (a first pass). Other samples are left as they are.
void ChooseSampleRange(const TiffFile& file, const PageInfo& page, SampleLayout* layout);

}  // namespace halcyra::converter
