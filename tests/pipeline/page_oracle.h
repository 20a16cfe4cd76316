#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halcyra::pipeline::testing {

// An upright picture as 8-bit RGB, row after row.
struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
  bool gray = false;  // every pixel has R = G = B (references), or a one-component JPEG
};

// Directory `index` of the TIFF at `path` as libtiff's RGBA reader decodes it, turned upright
// by its Orientation and flattened onto white. Empty when libtiff reports any error opening,
// reading or decoding it, when the RGBA reader refuses the page, when it is over 64M pixels, or
// when its reading is not the picture: floating-point and signed samples (that reader takes every
// sample as unsigned). Signed samples are read by one rule: 8-bit ones as their raw bytes (the
// RGBA reader's reading), 16-bit ones of gray or RGB pages in strips as signed values shifted by
// half their range (read here by scanline); other signed pages have no reference. CMYK pages are
// read here too (8-bit CMYK in strips; other CMYK pages have no reference) and go through their
// own CMYK profile into sRGB with lcms2, or, without a usable one, through the system's copy of
// the press profile: shown as a standard press prints them.
// `note` says why when empty, and marks Lab pages (whose colour lcms2 computes otherwise).
std::optional<RgbImage> LibtiffReference(const std::filesystem::path& path, int index,
                                         std::string* note);

// The same page read by libtiff with what its tags leave open decided the other way: an RGB
// page's untagged fourth sample as unassociated alpha (libtiff takes it as associated); a page
// without PhotometricInterpretation as RGB from three samples up (libtiff shows the first as
// gray), else as white-is-zero (libtiff: black-is-zero). Empty when the page leaves nothing
// open, or as LibtiffReference.
std::optional<RgbImage> LibtiffOtherReading(const std::filesystem::path& path, int index);

// The bytes of the file at `path` with its directory `index` (as libtiff counts them) made the
// first: what a reader of first pages sees of that page, with no tool between. Empty when
// libtiff cannot reach the directory.
std::optional<std::vector<uint8_t>> PageAsFirst(const std::filesystem::path& path, int index);

// What libtiff's decoders say of the data of directory `index` (as libtiff counts them): the
// first error, or warning of data missing or garbled, while each strip or tile is decoded from
// the bytes the file holds for it (cut at the end of the file where its byte count runs past it),
// or a decoder that fails. Empty when every one decodes without such a word, and when libtiff's
// strip table is not the one stored (other than the file's entries, one at offset 0 or past the
// end, a byte count of 0, a value libtiff replaced by its estimate): libtiff's own reading of
// such a page is in doubt.
std::optional<std::string> LibtiffFindsDamage(const std::filesystem::path& path, int index);

// libtiff's directory count of the file, following the chain as libtiff does (0 when it cannot
// open the file).
int LibtiffPageCount(const std::filesystem::path& path);

// A JPEG decoded to RGB (gray JPEGs spread to three channels). Empty when libjpeg fails.
std::optional<RgbImage> DecodeJpegRgb(const std::vector<uint8_t>& bytes);

// The verdict on one delivered JPEG against one reference.
struct Match {
  bool matched = false;
  double psnr = 0;
  double baseline = 0;  // libjpeg-turbo's own PSNR on the reference at the same quality
  std::string detail;   // size or PSNR figures, for the report
};

// The JPEG matches when its size is the reference's and its PSNR against it is at most
// `allowance` dB below what libjpeg-turbo gets encoding the reference itself at `quality`
// (one component when the reference is gray, else YCbCr as the converter writes it).
Match CompareWithReference(const RgbImage& jpeg, const RgbImage& reference, int quality,
                           double allowance = 1.0);

}  // namespace halcyra::pipeline::testing
