/*
 * Converts one decoded TIFF row at a time into 8-bit gray or RGB, flattening any alpha onto white.
 * The constructor inspects the page once, builds tables and converters, and picks a fast path in
 * kind_. Map then returns the input row itself, fills out_ from a table, or takes the generic
 * route: Normalize unpacks the used samples into samples_, MapColor turns them into colour and
 * FlattenAlpha blends. The returned pointer stays valid until the next Map.
 */
#include "pixels/pixel_mapper.h"

#include <cstring>

#include "convert_error.h"

namespace halcyra::converter {
namespace {

// Colour maps are 16 bits per entry, but some writers put 8-bit values in
// them; libtiff's own reader makes the same guess.
std::vector<uint8_t> ReadPalette(const TiffFile& file, uint16_t bits) {
  uint16_t* red = nullptr;
  uint16_t* green = nullptr;
  uint16_t* blue = nullptr;
  if (!TIFFGetField(file.tif(), TIFFTAG_COLORMAP, &red, &green, &blue)) {
    file.Fail("palette page without a colour map");
  }
  const size_t entries = size_t{1} << bits;
  // Only when every one of the 1 << bits entries in all three channels fits in a byte are the
  // values taken as they are.
  bool eight_bit = true;
  for (size_t i = 0; i < entries; ++i) {
    if (red[i] > 255 || green[i] > 255 || blue[i] > 255) eight_bit = false;
  }
  std::vector<uint8_t> palette(entries * 3);
  for (size_t i = 0; i < entries; ++i) {
    const uint16_t rgb[3] = {red[i], green[i], blue[i]};
    for (int c = 0; c < 3; ++c) {
      // (v + 128) / 257 rounds 16 bits to 8: 65535 gives 255 and 32768 gives 128.
      palette[3 * i + c] = static_cast<uint8_t>(eight_bit ? rgb[c] : (rgb[c] + 128u) / 257u);
    }
  }
  return palette;
}

// value / 255, rounded, for value up to 255 * 255.
uint32_t Div255(uint32_t value) { return (value + 128 + ((value + 128) >> 8)) >> 8; }

// Composites a straight-alpha colour over white: alpha 255 keeps the colour, alpha 0 gives 255,
// and colour 0 at alpha 128 gives 127.
uint8_t Blend(uint8_t color, uint8_t alpha) {
  return static_cast<uint8_t>(Div255(color * alpha + 255 * (255 - alpha)));
}

}  // namespace

PixelMapper::PixelMapper(const TiffFile& file, const PageInfo& page, const SampleLayout& layout)
    : page_(page), layout_(layout) {
  // 8-bit signed samples are shown as their raw bytes, as every common reader shows them.
  const bool raw_bytes = layout.format == SAMPLEFORMAT_INT && layout.bits == 8;
  const bool plain_unsigned =
      raw_bytes || (layout.format != SAMPLEFORMAT_INT && layout.format != SAMPLEFORMAT_IEEEFP);
  const bool no_extras = page.samples == page.color_channels;
  const bool gray_or_rgb =
      page.photometric == PHOTOMETRIC_MINISBLACK || page.photometric == PHOTOMETRIC_RGB;
  // Later checks overwrite kind_, so the order of these blocks decides which fast path wins;
  // kGeneric stays when none applies.
  if (plain_unsigned && no_extras && page.bits == 8 && gray_or_rgb && !page.separate_planes) {
    kind_ = Kind::kCopy;
  }
  const bool gray =
      page.photometric == PHOTOMETRIC_MINISBLACK || page.photometric == PHOTOMETRIC_MINISWHITE;
  if (plain_unsigned && no_extras && page.bits == 1 && gray) {
    kind_ = Kind::kBilevel;
    const uint8_t on = page.photometric == PHOTOMETRIC_MINISBLACK ? 255 : 0;
    for (int byte = 0; byte < 256; ++byte) {
      for (int bit = 0; bit < 8; ++bit) {
        // Each byte expands to eight pixels, most significant bit first: for MinIsBlack, 0xA0
        // becomes 255, 0, 255, 0, 0, 0, 0, 0.
        bilevel_[byte][bit] = ((byte >> (7 - bit)) & 1) ? on : static_cast<uint8_t>(255 - on);
      }
    }
  }
  if (page.photometric == PHOTOMETRIC_PALETTE) {
    // The palette holds 1 << bits entries, so wider indices are refused before the colour map is
    // read.
    if (page.bits > 16) throw ConvertError("palette pages of more than 16 bits");
    palette_ = ReadPalette(file, page.bits);
    indices_.resize(page.width);
    // A single 8-bit index per pixel lets Map index the palette straight from the row; other
    // palettes go through Normalize and MapColor.
    if (page.bits == 8 && page.samples == 1) kind_ = Kind::kPalette8;
  }
  if (page.photometric == PHOTOMETRIC_SEPARATED) {
    cmyk_to_rgb_ = std::make_unique<CmykToRgb>(page.icc);
    cmyk_.resize(size_t{page.width} * 4);
  }
  if (page.lab) lab_to_rgb_ = std::make_unique<LabToRgb>(page.photometric, page.bits);
  // Colour channels plus one for alpha; Normalize unpacks only these.
  used_ = page.color_channels + (page.alpha != Alpha::kNone ? 1 : 0);
  if (plain_unsigned && page.bits == 8 && gray_or_rgb && !page.separate_planes &&
      page.alpha != Alpha::kNone) {
    kind_ = Kind::kAlpha8;
  }
  // Gray and RGB without alpha are already what the encoder wants once scaled.
  unpack_to_output_ =
      used_ == static_cast<size_t>(page.out_components) &&
      (page.photometric == PHOTOMETRIC_MINISBLACK || page.photometric == PHOTOMETRIC_RGB);
  samples_.resize(size_t{page.width} * used_);
  out_.resize(size_t{page.width} * page.out_components);
}

const uint8_t* PixelMapper::Map(const uint8_t* const* planes) {
  if (kind_ == Kind::kCopy) return planes[0];
  if (kind_ == Kind::kBilevel) {
    // Full bytes copy eight table pixels at once, and a partial last byte supplies the rest: width
    // 10 copies byte 0 whole, then pixels 8 and 9 from bits 7 and 6 of byte 1.
    const uint32_t whole = page_.width / 8;
    for (uint32_t i = 0; i < whole; ++i)
      std::memcpy(&out_[i * 8], bilevel_[planes[0][i]].data(), 8);
    for (uint32_t x = whole * 8; x < page_.width; ++x)
      out_[x] = bilevel_[planes[0][whole]][x - whole * 8];
    return out_.data();
  }
  if (kind_ == Kind::kAlpha8) {
    FlattenAlpha8(planes[0]);
    return out_.data();
  }
  if (kind_ == Kind::kPalette8) {
    for (uint32_t x = 0; x < page_.width; ++x)
      std::memcpy(&out_[3 * x], &palette_[3 * planes[0][x]], 3);
    return out_.data();
  }
  if (unpack_to_output_) {
    Normalize(planes, out_.data());
    return out_.data();
  }
  if (lab_to_rgb_) {
    // Lab is converted from the stored samples; only alpha needs unpacking.
    lab_to_rgb_->Convert(planes, page_.separate_planes, page_.samples, out_.data(), page_.width);
    // Normalize fills samples_ so FlattenAlpha finds alpha at offset color_channels within each
    // pixel of used_ samples.
    if (page_.alpha != Alpha::kNone) {
      Normalize(planes, samples_.data());
      FlattenAlpha(out_.data());
    }
    return out_.data();
  }
  Normalize(planes, samples_.data());
  MapColor(out_.data());
  if (page_.alpha != Alpha::kNone) FlattenAlpha(out_.data());
  return out_.data();
}

void PixelMapper::Normalize(const uint8_t* const* planes, uint8_t* out) {
  const size_t width = page_.width;
  const size_t samples = page_.samples;
  const bool separate = page_.separate_planes;
  if (page_.photometric == PHOTOMETRIC_PALETTE) {
    // Separate planes hold the indices alone in plane 0; interleaved rows unpack every sample and
    // keep the first one of each pixel.
    if (samples == 1 || separate) {
      UnpackIndices(planes[0], page_.bits, width, indices_.data());
    } else {
      std::vector<uint16_t> all(width * samples);
      UnpackIndices(planes[0], page_.bits, width * samples, all.data());
      for (size_t x = 0; x < width; ++x) indices_[x] = all[x * samples];
    }
    // Without alpha the indices are all MapColor needs; with alpha the samples are unpacked as
    // well.
    if (page_.alpha == Alpha::kNone) return;
  }
  // When every stored sample is used and the samples are interleaved, the whole row unpacks in one
  // call.
  if (!separate && used_ == samples) {
    UnpackTo8(layout_, planes[0], width * samples, out, 1);
    return;
  }
  // Only the samples used are unpacked: extra samples can be many.
  for (size_t s = 0; s < used_; ++s) {
    if (separate) {
      UnpackTo8(layout_, planes[s], width, out + s, used_);
    } else {
      // Each used sample is written at offset s with stride used_, packing pixels to used_ bytes
      // whatever their stored count.
      UnpackTo8(layout_, planes[0], width, out + s, used_, {s, samples});
    }
  }
}

void PixelMapper::MapColor(uint8_t* out) {
  const size_t width = page_.width;
  const size_t samples = used_;
  const uint8_t* in = samples_.data();
  switch (page_.photometric) {
    case PHOTOMETRIC_MINISBLACK:
      for (size_t x = 0; x < width; ++x) out[x] = in[x * samples];
      return;
    case PHOTOMETRIC_MINISWHITE:
      for (size_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(255 - in[x * samples]);
      return;
    case PHOTOMETRIC_RGB:
      for (size_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + x * samples, 3);
      return;
    case PHOTOMETRIC_PALETTE:
      for (size_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, &palette_[3 * indices_[x]], 3);
      return;
    case PHOTOMETRIC_SEPARATED:
      // With used_ at exactly four the samples are already compact; otherwise alpha follows each
      // pixel, so the first four bytes are copied into cmyk_.
      if (samples == 4) {
        cmyk_to_rgb_->Convert(in, out, width);
        return;
      }
      for (size_t x = 0; x < width; ++x) std::memcpy(&cmyk_[4 * x], in + x * samples, 4);
      cmyk_to_rgb_->Convert(cmyk_.data(), out, width);
      return;
    default:
      throw ConvertError("unsupported photometric interpretation");
  }
}

void PixelMapper::FlattenAlpha8(const uint8_t* row) {
  const size_t width = page_.width;
  const size_t samples = page_.samples;
  const int components = page_.out_components;
  const uint8_t* alpha = row + page_.color_channels;
  uint8_t* out = out_.data();
  // Associated colour is already multiplied by alpha, so adding 255 - alpha puts white under it,
  // and the clamp catches sums past 255.
  if (page_.alpha == Alpha::kAssociated) {
    for (size_t x = 0; x < width; ++x) {
      const uint32_t white = 255 - alpha[x * samples];
      for (int c = 0; c < components; ++c) {
        const uint32_t value = row[x * samples + c] + white;
        out[x * components + c] = static_cast<uint8_t>(value > 255 ? 255 : value);
      }
    }
    return;
  }
  for (size_t x = 0; x < width; ++x) {
    const uint32_t a = alpha[x * samples];
    // The same arithmetic as Blend, with the white term worked out once per pixel.
    const uint32_t white = 255 * (255 - a);
    for (int c = 0; c < components; ++c) {
      out[x * components + c] = static_cast<uint8_t>(Div255(row[x * samples + c] * a + white));
    }
  }
}

void PixelMapper::FlattenAlpha(uint8_t* out) {
  const size_t width = page_.width;
  const size_t samples = used_;
  const int components = page_.out_components;
  const uint8_t* alpha = samples_.data() + page_.color_channels;
  // Premultiplied colour only needs the white let through added back.
  const bool premultiplied =
      page_.alpha == Alpha::kAssociated &&
      (page_.photometric == PHOTOMETRIC_MINISBLACK || page_.photometric == PHOTOMETRIC_RGB);
  // Associated alpha on pages other than gray or RGB is blended as if it were straight.
  for (size_t x = 0; x < width; ++x) {
    const uint8_t a = alpha[x * samples];
    uint8_t* pixel = out + x * components;
    for (int c = 0; c < components; ++c) {
      if (premultiplied) {
        const int value = pixel[c] + 255 - a;
        pixel[c] = static_cast<uint8_t>(value > 255 ? 255 : value);
      } else {
        pixel[c] = Blend(pixel[c], a);
      }
    }
  }
}

}  // namespace halcyra::converter
