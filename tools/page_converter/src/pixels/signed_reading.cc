#include "pixels/signed_reading.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "read/band_reader.h"

namespace halcyra::converter {
namespace {

// Enough rows to see a picture's character, few enough to cost little beside the encoding.
constexpr uint32_t kMaxBands = 16;
constexpr uint32_t kRowsPerBand = 16;

struct Roughness {
  uint64_t as_unsigned = 0;
  uint64_t as_signed = 0;
};

// Adds the differences between neighbouring samples (`step` apart) of one row of raw values.
void AddRow(const std::vector<uint16_t>& values, size_t step, uint16_t sign_bit, Roughness* sum) {
  for (size_t i = step; i < values.size(); ++i) {
    const int a = values[i - step];
    const int b = values[i];
    sum->as_unsigned += static_cast<uint64_t>(std::abs(a - b));
    sum->as_signed += static_cast<uint64_t>(std::abs((a ^ sign_bit) - (b ^ sign_bit)));
  }
}

}  // namespace

void ChooseSignedReading(const TiffFile& file, const PageInfo& page, SampleLayout* layout) {
  if (page.sample_format != SAMPLEFORMAT_INT || page.bits < 2 || page.bits > 16 || page.lab ||
      page.photometric == PHOTOMETRIC_PALETTE) {
    return;
  }
  BandReader reader(file, page);
  const int planes = page.separate_planes ? page.samples : 1;
  const size_t per_row = size_t{page.width} * (page.separate_planes ? 1 : page.samples);
  const size_t step = page.separate_planes ? 1 : page.samples;
  const uint16_t sign_bit = static_cast<uint16_t>(1u << (page.bits - 1));
  std::vector<uint16_t> values(per_row);
  Roughness sum;
  // Bands spread over the page; only the first ones when bands must be read in order.
  const uint32_t bands = reader.band_count();
  const uint32_t looked_at = reader.sequential_only() ? std::min(bands, kMaxBands * kRowsPerBand)
                                                      : std::min(bands, kMaxBands);
  for (uint32_t k = 0; k < looked_at; ++k) {
    const uint32_t band =
        reader.sequential_only() ? k : static_cast<uint32_t>(uint64_t{k} * bands / looked_at);
    reader.Read(band);
    const uint32_t rows = reader.band_height(band);
    const uint32_t row_step = std::max<uint32_t>(1, rows / kRowsPerBand);
    for (uint32_t row = 0; row < rows; row += row_step) {
      for (int plane = 0; plane < planes; ++plane) {
        UnpackIndices(reader.Row(plane, row), page.bits, per_row, values.data());
        AddRow(values, step, sign_bit, &sum);
      }
    }
  }
  if (sum.as_unsigned < sum.as_signed) layout->format = SAMPLEFORMAT_UINT;
}

}  // namespace halcyra::converter
