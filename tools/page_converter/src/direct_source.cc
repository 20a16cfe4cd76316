/*
 * Feeds the encoder rows of samples as they are stored. DirectSource gathers one row from each
 * plane through its BandReader and hands the set to the mapper. MeasureFloatRange scans the whole
 * page beforehand to find the span of its float samples.
 */
#include "direct_source.h"

#include <limits>

namespace halcyra::converter {

DirectSource::DirectSource(const TiffFile& file, const PageInfo& page, const SampleLayout& layout)
    : reader_(file, page),
      mapper_(file, page, layout),
      planes_(page.separate_planes ? page.samples : 1) {}

const uint8_t* DirectSource::Row(uint32_t row) {
  for (size_t plane = 0; plane < planes_.size(); ++plane) {
    planes_[plane] = reader_.Row(static_cast<int>(plane), row);
  }
  return mapper_.Map(planes_.data());
}

void MeasureFloatRange(const TiffFile& file, const PageInfo& page, SampleLayout* layout) {
  BandReader reader(file, page);
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  const int planes = page.separate_planes ? page.samples : 1;
  // Samples per row in one plane: a 24-wide RGB page has 72 when contiguous, or 24 in each of
  // three planes when separate.
  const size_t per_row = size_t{page.width} * (page.separate_planes ? 1 : page.samples);
  for (uint32_t band = 0; band < reader.band_count(); ++band) {
    reader.Read(band);
    for (uint32_t row = 0; row < reader.band_height(band); ++row) {
      for (int plane = 0; plane < planes; ++plane) {
        WidenFloatRange(reader.Row(plane, row), page.bits, per_row, &low, &high);
      }
    }
  }
  // Samples meant as 0..1 keep that scale; anything else is stretched.
  if (low >= 0.0 && high <= 1.0) return;
  layout->float_low = low;
  layout->float_high = high;
}

}  // namespace halcyra::converter
