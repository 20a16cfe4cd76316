/*
 * Checks how UnpackTo8 turns packed samples of 1 to 64 bits, unsigned, signed or floating point,
 * into 8-bit values, optionally taking every nth sample and writing with a stride, and how
 * WidenRange and WidenFloatRange widen a running low/high pair.
 */
#include "pixels/sample_unpack.h"

#include <gtest/gtest.h>
#include <tiff.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace halcyra::converter {
namespace {

// Copies values in host byte order, the order the unpacker is given them in.
template <typename T>
std::vector<uint8_t> Bytes(const std::vector<T>& values) {
  std::vector<uint8_t> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// Unpacks `count` samples into consecutive bytes (stride 1, no pick).
std::vector<uint8_t> Unpack(const SampleLayout& layout, const std::vector<uint8_t>& row,
                            size_t count) {
  std::vector<uint8_t> out(count);
  UnpackTo8(layout, row.data(), count, out.data(), 1);
  return out;
}

TEST(SampleUnpackTest, SixteenBitsRoundRatherThanTruncate) {
  // 256 / 257 is 0.996: truncation would give 0, rounding gives 1.
  const std::vector<uint16_t> values = {0, 128, 129, 256, 385, 386, 65535, 65406};
  // Each value is divided by 257 and rounded: 129 / 257 is 0.502 and gives 1, 385 gives 1.498 and
  // 1, 386 gives 1.502 and 2, and 65406 gives 254.498 and 254.
  const std::vector<uint8_t> want = {0, 0, 1, 1, 1, 2, 255, 254};
  EXPECT_EQ(Unpack({16, SAMPLEFORMAT_UINT}, Bytes(values), values.size()), want);
}

TEST(SampleUnpackTest, SignedSamplesStartAtTheirMinimum) {
  const std::vector<int16_t> values = {-32768, 0, 32767};
  // The minimum maps to 0: 0 shifts to 32768, which over 257 is 127.5 and rounds to 128.
  const std::vector<uint8_t> want = {0, 128, 255};
  EXPECT_EQ(Unpack({16, SAMPLEFORMAT_INT}, Bytes(values), values.size()), want);
  // 4-bit -8, -1, 0, 7 packed most significant first.
  EXPECT_EQ(Unpack({4, SAMPLEFORMAT_INT}, {0x8F, 0x07}, 4),
            (std::vector<uint8_t>{0, 119, 136, 255}));
}

TEST(SampleUnpackTest, EightBitSignedSamplesAreTheirRawBytes) {
  const std::vector<uint8_t> bytes = {0x00, 0x7F, 0x80, 0xFF};
  EXPECT_EQ(Unpack({8, SAMPLEFORMAT_INT}, bytes, bytes.size()), bytes);
  std::vector<uint8_t> strided(8, 0xAA);
  // Pick {1, 2} starts at sample 1 and takes every second one, so samples 1 and 3 land at output
  // bytes 0 and 3 with stride 3, and the other bytes keep 0xAA.
  UnpackTo8({8, SAMPLEFORMAT_INT}, bytes.data(), 2, strided.data(), 3, {1, 2});
  EXPECT_EQ(strided, (std::vector<uint8_t>{0x7F, 0xAA, 0xAA, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST(SampleUnpackTest, ThirtyTwoBitIntegersScaleFromTheirRange) {
  const std::vector<int32_t> values = {-70000, 0, 65535, 70000};
  // Values outside the layout's range clamp: -70000 gives 0 and 70000 gives 255.
  EXPECT_EQ(Unpack({32, SAMPLEFORMAT_INT, 0.0, 65535.0}, Bytes(values), values.size()),
            (std::vector<uint8_t>{0, 0, 255, 255}));
  const std::vector<uint32_t> high = {4000000000u, 4000000255u, 4000000510u};
  // Scaled in doubles near 4e9: 255 over a span of 510 is half of 255, 127.5, which rounds to 128.
  EXPECT_EQ(Unpack({32, SAMPLEFORMAT_UINT, 4000000000.0, 4000000510.0}, Bytes(high), high.size()),
            (std::vector<uint8_t>{0, 128, 255}));
  // Starting low above and top below any sample lets the first value set both.
  double low = 1e300;
  double top = -1e300;
  WidenRange({32, SAMPLEFORMAT_INT}, Bytes(values).data(), values.size(), &low, &top);
  EXPECT_EQ(low, -70000.0);
  EXPECT_EQ(top, 70000.0);
}

TEST(SampleUnpackTest, SubByteSamplesScaleToFullRange) {
  // 2-bit samples 0,1,2,3 packed most significant first; 4-bit 0x0 and 0xF.
  EXPECT_EQ(Unpack({2, SAMPLEFORMAT_UINT}, {0x1B}, 4), (std::vector<uint8_t>{0, 85, 170, 255}));
  EXPECT_EQ(Unpack({4, SAMPLEFORMAT_UINT}, {0x0F, 0x70}, 3), (std::vector<uint8_t>{0, 255, 119}));
  EXPECT_EQ(Unpack({1, SAMPLEFORMAT_UINT}, {0xA0}, 4), (std::vector<uint8_t>{255, 0, 255, 0}));
}

TEST(SampleUnpackTest, FloatsScaleFromTheirRangeAndClampNaN) {
  const std::vector<float> values = {0.0f, 0.5f, 1.0f, 2.0f, -1.0f, NAN};
  // 0.5 scales to 127.5 and rounds to 128; 2.0 and -1.0 clamp to the ends, and NaN gives 0.
  EXPECT_EQ(Unpack({32, SAMPLEFORMAT_IEEEFP, 0.0, 1.0}, Bytes(values), values.size()),
            (std::vector<uint8_t>{0, 128, 255, 255, 0, 0}));
  const std::vector<double> wide = {-100.0, 155.0, 920.0};
  // 155 lies 255 above -100 in a span of 1020: 0.25 of 255 is 63.75, which rounds to 64.
  EXPECT_EQ(Unpack({64, SAMPLEFORMAT_IEEEFP, -100.0, 920.0}, Bytes(wide), wide.size()),
            (std::vector<uint8_t>{0, 64, 255}));
}

TEST(SampleUnpackTest, HalfFloatsAreDecoded) {
  // 1.0, 0.5, 0.25, 0.0, -2.0 as IEEE half floats.
  const std::vector<uint16_t> values = {0x3C00, 0x3800, 0x3400, 0x0000, 0xC000};
  // 0.25 gives 64 as in the float case, and -2.0 clamps to 0.
  EXPECT_EQ(Unpack({16, SAMPLEFORMAT_IEEEFP, 0.0, 1.0}, Bytes(values), values.size()),
            (std::vector<uint8_t>{255, 128, 64, 0, 0}));
}

TEST(SampleUnpackTest, PickTakesEveryNthSample) {
  const std::vector<uint16_t> values = {0, 65535, 257, 0, 514, 65535};  // pairs: colour, alpha
  std::vector<uint8_t> out(3);
  // Pick {0, 2} reads the colour samples 0, 257 and 514, which give 0, 1 and 2; {1, 2} reads the
  // alpha samples.
  UnpackTo8({16, SAMPLEFORMAT_UINT}, Bytes(values).data(), 3, out.data(), 1, {0, 2});
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 2}));
  UnpackTo8({16, SAMPLEFORMAT_UINT}, Bytes(values).data(), 3, out.data(), 1, {1, 2});
  EXPECT_EQ(out, (std::vector<uint8_t>{255, 0, 255}));
}

TEST(SampleUnpackTest, FloatRangeIgnoresNonFiniteValues) {
  const std::vector<float> values = {3.0f, -2.0f, INFINITY, NAN, 7.5f};
  double low = 1e300;
  double high = -1e300;
  // Infinity and NaN are skipped, so only 3.0, -2.0 and 7.5 widen the range.
  WidenFloatRange(Bytes(values).data(), 32, values.size(), &low, &high);
  EXPECT_EQ(low, -2.0);
  EXPECT_EQ(high, 7.5);
}

TEST(SampleUnpackTest, StrideInterleavesPlanes) {
  std::vector<uint8_t> out(6, 9);
  const std::vector<uint8_t> plane = {10, 20, 30};
  // Writing from the second byte with stride 2 fills bytes 1, 3 and 5 and leaves the 9s between
  // them, as one plane among two interleaved ones.
  UnpackTo8({8, SAMPLEFORMAT_UINT}, plane.data(), 3, out.data() + 1, 2);
  EXPECT_EQ(out, (std::vector<uint8_t>{9, 10, 9, 20, 9, 30}));
}

}  // namespace
}  // namespace halcyra::converter
