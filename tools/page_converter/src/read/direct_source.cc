/*
 * Supplies the page's rows through the program's own decoding: a BandReader loads one strip or row
 * of tiles at a time, and each Row call gathers that row's pointer from every plane and passes
 * them together to a PixelMapper, which yields the output row. ChooseSampleRange is separate from
 * the class. It sets the low..high range that float and 32-bit integer samples are scaled from,
 * using the page's stated tags or a full first pass that reads every band.
 */
#include "read/direct_source.h"

#include <limits>

namespace halcyra::converter {

DirectSource::DirectSource(const TiffFile& file, const PageInfo& page, const SampleLayout& layout)
    : reader_(file, page),
      mapper_(file, page, layout),
      planes_(page.separate_planes ? page.samples : 1) {}

const uint8_t* DirectSource::Row(uint32_t row) {
  for (size_t plane = 0; plane < planes_.size(); ++plane) {
    // Every plane's pointer is fetched again on each call, so the mapper always sees this row of
    // the band last read.
    planes_[plane] = reader_.Row(static_cast<int>(plane), row);
  }
  return mapper_.Map(planes_.data());
}

namespace {

// Uses its own BandReader to read every band. It starts from the empty range (+infinity,
// -infinity), so the first sample sets both ends.
void MeasureRange(const TiffFile& file, const PageInfo& page, const SampleLayout& layout,
                  double* low, double* high) {
  BandReader reader(file, page);
  *low = std::numeric_limits<double>::infinity();
  *high = -*low;
  const int planes = page.separate_planes ? page.samples : 1;
  // Values in one plane's row: with width 100 and 3 samples that is 100 per plane when separate,
  // 300 when interleaved.
  const size_t per_row = size_t{page.width} * (page.separate_planes ? 1 : page.samples);
  for (uint32_t band = 0; band < reader.band_count(); ++band) {
    reader.Read(band);
    for (uint32_t row = 0; row < reader.band_height(band); ++row) {
      for (int plane = 0; plane < planes; ++plane) {
        WidenRange(layout, reader.Row(plane, row), per_row, low, high);
      }
    }
  }
}

// SMinSampleValue and SMaxSampleValue, when both are there and fit the type.
bool StatedRange(const TiffFile& file, double type_low, double type_high, double* low,
                 double* high) {
  double min = 0;
  double max = 0;
  if (!TIFFGetField(file.tif(), TIFFTAG_SMINSAMPLEVALUE, &min) ||
      !TIFFGetField(file.tif(), TIFFTAG_SMAXSAMPLEVALUE, &max)) {
    return false;
  }
  // The negated test also rejects NaN. A pair outside the type's range, or with min not below max,
  // counts as unusable.
  if (!(min >= type_low && max <= type_high && min < max)) return false;
  *low = min;
  *high = max;
  return true;
}

}  // namespace

void ChooseSampleRange(const TiffFile& file, const PageInfo& page, SampleLayout* layout) {
  double low = 0;
  double high = 0;
  if (page.sample_format == SAMPLEFORMAT_IEEEFP) {
    MeasureRange(file, page, *layout, &low, &high);
    // Samples meant as 0..1 keep that scale; anything else is stretched.
    if (low >= 0.0 && high <= 1.0) return;
    layout->low = low;
    layout->high = high;
    return;
  }
  // Integer samples of any other depth leave the layout unchanged.
  if (page.bits != 32) return;
  const bool is_signed = page.sample_format == SAMPLEFORMAT_INT;
  // Starts from the type's full range, for example 0..4294967295 unsigned, which the stated tags
  // must fall inside.
  layout->low = is_signed ? std::numeric_limits<int32_t>::min() : 0.0;
  layout->high =
      is_signed ? std::numeric_limits<int32_t>::max() : std::numeric_limits<uint32_t>::max();
  if (StatedRange(file, layout->low, layout->high, &low, &high)) {
    layout->low = low;
    layout->high = high;
    return;
  }
  MeasureRange(file, page, *layout, &low, &high);
  // A flat page keeps the full range rather than dividing by nothing.
  if (low < high) {
    layout->low = low;
    layout->high = high;
  }
}

}  // namespace halcyra::converter
