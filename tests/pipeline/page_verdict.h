#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halcyra::pipeline::testing {

// What became of one page of an input that went through the splitter and the converter.
enum class Outcome {
  kMatched,       // a JPEG that matches libtiff's decode of the page
  kNamedFailure,  // the page is named as failed (by the splitter or the converter)
  kUnreferenced,  // libtiff cannot decode the page: the pipeline may deliver it or fail it
  kMismatch,      // a JPEG delivered as done that does not match
  kVanished,      // neither delivered nor named
};

struct PageResult {
  int page = 0;  // from 1
  Outcome outcome = Outcome::kMismatch;
  std::string detail;
};

// The pages of one input.
struct PipelineReport {
  std::vector<PageResult> pages;
  int Count(Outcome outcome) const;
  // "N pages compared: M matched, F named failures, U without a reference; K mismatches: ...".
  std::string Summary() const;
};

// The converter run on one TIFF file (its first page): the JPEG, or empty when it refuses.
using DirectConverter =
    std::function<std::optional<std::vector<uint8_t>>(const std::filesystem::path& tiff)>;

// Judges a JPEG delivered for page `page` (from 1) of `original`: it must match libtiff's decode
// of that page, or, when `truth` is given (a file holding the picture the page was made from,
// before damage that left every pixel byte in place), the decode of its page. Where libtiff
// cannot decode the page, the JPEG must match what `convert` makes of that page of the
// original (the original's bytes with the page as its first directory, written to `scratch`);
// where the converter refuses that too, nothing the page could show is known and delivering it
// is a mismatch. A page that matches no reference and whose data libtiff's decoders find damaged
// (LibtiffFindsDamage) must not be delivered at all: a mismatch.
PageResult JudgeDelivered(int page, const std::vector<uint8_t>& jpeg,
                          const std::filesystem::path& original,
                          const std::optional<std::filesystem::path>& truth, int quality,
                          const DirectConverter& convert, const std::filesystem::path& scratch);

}  // namespace halcyra::pipeline::testing
