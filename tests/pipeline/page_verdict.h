#pragma once

#include <cstdint>
#include <filesystem>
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

// Judges a JPEG delivered for page `page` (from 1) of `original`: it must match libtiff's decode
// of that page, or, when `truth` is given (a file holding the picture the page was made from,
// before damage that left every pixel byte in place), the decode of its page. Without a
// reference from either, the page is unreferenced.
PageResult JudgeDelivered(int page, const std::vector<uint8_t>& jpeg,
                          const std::filesystem::path& original,
                          const std::optional<std::filesystem::path>& truth, int quality);

}  // namespace halcyra::pipeline::testing
