/*
 * Runs the splitter on an input into `work` and reads its stderr for "page K: ..." lines. It
 * collects the page files it wrote, then runs the converter on each page file and judges the
 * result. The page range is 1 to the largest of libtiff's page count, the highest page file and
 * the highest named page. Every page in that range gets exactly one PageResult, in order. The
 * direct-converter closure built here lets JudgeDelivered fall back on the converter's reading of
 * a page of the original.
 */
#include "pipeline_run.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "jpeg_probe.h"
#include "page_oracle.h"
#include "run_program.h"

namespace halcyra::pipeline::testing {
namespace {

namespace fs = std::filesystem;
using converter::testing::Lines;
using converter::testing::ProgramResult;
using converter::testing::RunConverter;
using converter::testing::RunProgram;

// The splitter gets work/"page" as its output prefix, and page files are recognised as
// page<N>.tif.
constexpr char kPrefix[] = "page";

// The number in `text` between `head` and `tail` when that is all digits; 0 otherwise. (No
// std::regex: GCC 12 warns falsely about its insides under the sanitizers.)
int NumberBetween(const std::string& text, const std::string& head, const std::string& tail) {
  // The text must be longer than head plus tail, so at least one digit is left: "page 12" with
  // head "page " and tail "" gives 12, while "page " gives 0.
  if (text.size() <= head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
    return 0;
  }
  const std::string digits = text.substr(head.size(), text.size() - head.size() - tail.size());
  // At most 9 digits keeps std::stoi within int range. Because 0 also means "no number",
  // "page0.tif" is ignored.
  if (digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  return std::stoi(digits);
}

}  // namespace

PipelineReport RunPipeline(const fs::path& input, const std::optional<fs::path>& truth, int quality,
                           const fs::path& work) {
  fs::create_directories(work);
  const ProgramResult split =
      RunProgram({SPLITTER_PATH, input.string(), (work / kPrefix).string()});
  // The pages the splitter named: "page K: reason".
  std::map<int, std::string> named;
  std::string input_failure;
  // Only the first line that names no page is kept as the input's failure.
  for (const std::string& line : Lines(split.stderr_text)) {
    const size_t colon = line.find(": ");
    const int page =
        colon == std::string::npos ? 0 : NumberBetween(line.substr(0, colon), "page ", "");
    if (page > 0) {
      named[page] = "splitter: " + line;
    } else if (input_failure.empty()) {
      input_failure = "splitter: " + line;
    }
  }
  // The page files, by number.
  std::map<int, fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
    const int page = NumberBetween(entry.path().filename().string(), kPrefix, ".tif");
    if (page > 0) files[page] = entry.path();
  }
  // Taking the maximum reports a page libtiff sees, but the splitter neither wrote nor named, as
  // vanished, and still judges page files beyond libtiff's count.
  int last = LibtiffPageCount(input);
  if (!files.empty()) last = std::max(last, files.rbegin()->first);
  if (!named.empty()) last = std::max(last, named.rbegin()->first);

  // The converter on one page of the original, with no splitter between.
  fs::create_directories(work / "direct");
  const fs::path scratch = work / "direct" / "page.tif";
  const DirectConverter convert =
      [quality](const fs::path& tiff) -> std::optional<std::vector<uint8_t>> {
    // Any older JPEG is removed first, so a refusal that writes nothing cannot be mistaken for
    // output. A refusal is a nonzero exit or a missing file.
    const fs::path out = fs::path(tiff).replace_extension(".jpg");
    std::error_code ignored;
    fs::remove(out, ignored);
    const ProgramResult run =
        RunConverter({"-q", std::to_string(quality), "-out", "jpeg", tiff.string()});
    if (run.exit_code != 0 || !fs::exists(out)) return std::nullopt;
    return converter::testing::ReadBytes(out);
  };

  PipelineReport report;
  for (int page = 1; page <= last; ++page) {
    PageResult result{page, Outcome::kMismatch, ""};
    const auto file = files.find(page);
    if (file == files.end()) {
      // Exit status -1 is taken as a crash and stays a mismatch.
      if (split.exit_code == -1) {
        result.detail = "the splitter crashed: " + split.stderr_text;
      } else if (named.count(page)) {
        // The splitter's own message for the page takes precedence over its exit status.
        result = {page, Outcome::kNamedFailure, named[page]};
      } else if (split.exit_code != 0) {
        // The job names the input failed by the splitter's status.
        result = {page, Outcome::kNamedFailure,
                  "splitter exit " + std::to_string(split.exit_code) + " " + input_failure};
      } else {
        result = {page, Outcome::kVanished, "no page file, no message, splitter exit 0"};
      }
      report.pages.push_back(result);
      continue;
    }
    const ProgramResult run =
        RunConverter({"-q", std::to_string(quality), "-out", "jpeg", file->second.string()});
    const fs::path jpeg = fs::path(file->second).replace_extension(".jpg");
    if (run.exit_code == -1) {
      result.detail = "the converter crashed: " + run.stderr_text;
    } else if (run.exit_code != 0) {
      // The first stderr line serves as the reason.
      result = {page, Outcome::kNamedFailure,
                run.stderr_text.substr(0, run.stderr_text.find('\n'))};
    } else if (!fs::exists(jpeg)) {
      result.detail = "converter exit 0 without a JPEG";
    } else {
      result = JudgeDelivered(page, converter::testing::ReadBytes(jpeg), input, truth, quality,
                              convert, scratch);
      // A page both delivered and named keeps its verdict, with the name appended to the detail.
      if (named.count(page)) result.detail += " (and named: " + named[page] + ")";
    }
    report.pages.push_back(result);
  }
  return report;
}

}  // namespace halcyra::pipeline::testing
