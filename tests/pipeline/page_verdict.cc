/*
 * Judges the pages of a split-and-converted input. Count and Summary tally a report's PageResults
 * by outcome. JudgeDelivered decodes a delivered JPEG and compares it with each libtiff reference
 * in turn: the original page, libtiff's other reading of it, and the truth file's page. When none
 * matches, a page libtiff finds damaged is a mismatch. When libtiff decodes no reference at all,
 * the converter's own reading of the page, written to the scratch file, becomes the yardstick.
 */
#include "page_verdict.h"

#include <fstream>
#include <sstream>

#include "page_oracle.h"

namespace halcyra::pipeline::testing {
namespace {

// Truncates, so bytes from a longer page written earlier to the same scratch path do not trail the
// new ones.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Lab pages: libtiff's RGBA reader converts Lab with its own white point and display model, the
// converter through lcms2, and the two differ by several levels: a Lab page matches from this
// PSNR up, far above what a misplaced strip leaves (under 12 dB).
constexpr double kLabFloor = 20.0;

}  // namespace

int PipelineReport::Count(Outcome outcome) const {
  int n = 0;
  // Each comparison adds 0 or 1.
  for (const PageResult& page : pages) n += page.outcome == outcome;
  return n;
}

std::string PipelineReport::Summary() const {
  std::ostringstream out;
  // Vanished pages are counted with mismatches, so the four counts add up to pages.size(): for
  // example, 5 pages with 3 matched, 1 named and 1 vanished read "... 0 without a libtiff
  // reference, 1 mismatches".
  out << pages.size() << " pages compared: " << Count(Outcome::kMatched) << " matched, "
      << Count(Outcome::kNamedFailure) << " named failures, " << Count(Outcome::kUnreferenced)
      << " without a libtiff reference, " << Count(Outcome::kMismatch) + Count(Outcome::kVanished)
      << " mismatches";
  // Only matched pages get no line; every other page adds one line giving its number and detail.
  for (const PageResult& page : pages) {
    if (page.outcome == Outcome::kMismatch || page.outcome == Outcome::kVanished) {
      out << "\n  MISMATCH page " << page.page << ": " << page.detail;
    } else if (page.outcome != Outcome::kMatched) {
      out << "\n  page " << page.page
          << (page.outcome == Outcome::kNamedFailure ? " named failed: " : " unreferenced: ")
          << page.detail;
    }
  }
  return out.str();
}

PageResult JudgeDelivered(int page, const std::vector<uint8_t>& jpeg,
                          const std::filesystem::path& original,
                          const std::optional<std::filesystem::path>& truth, int quality,
                          const DirectConverter& convert, const std::filesystem::path& scratch) {
  // Starts as a mismatch, so every early return that sets only the detail reports a failure.
  PageResult result{page, Outcome::kMismatch, ""};
  std::string note;
  std::vector<std::optional<RgbImage>> references;
  // Pages count from 1 and libtiff directories from 0, so page 3 is directory 2.
  references.push_back(LibtiffReference(original, page - 1, &note));
  // Keeps the original's note, since a truth reference may overwrite `note` below.
  std::string why_none = note;
  // The other reading is tried only when the first one decoded, so references stay in the order
  // original, other reading, truth.
  if (references.back()) references.push_back(LibtiffOtherReading(original, page - 1));
  if (truth) {
    std::string truth_note;
    references.push_back(LibtiffReference(*truth, page - 1, &truth_note));
    // A non-empty note from the truth page replaces the original's, so the Lab tolerance below
    // follows the truth page.
    if (!truth_note.empty()) note = truth_note;
  }
  const std::optional<RgbImage> decoded = DecodeJpegRgb(jpeg);
  if (!decoded) {
    result.detail = "delivered a JPEG libjpeg cannot decode";
    return result;
  }
  bool any = false;
  std::string details;
  // The first reference that matches ends the judgement; each failed comparison's detail is joined
  // with "; ".
  for (const std::optional<RgbImage>& reference : references) {
    if (!reference) continue;
    any = true;
    const Match match = CompareWithReference(*decoded, *reference, quality);
    // With note "lab", a PSNR of 23 dB counts as a match even when CompareWithReference does not
    // match.
    if (match.matched || (note == "lab" && match.psnr >= kLabFloor)) {
      result.outcome = Outcome::kMatched;
      result.detail = match.detail;
      return result;
    }
    details += (details.empty() ? "" : "; ") + match.detail;
  }
  // A page whose data libtiff's decoders find damaged has no picture to deliver, whatever a
  // reader makes of it.
  if (const std::optional<std::string> damage = LibtiffFindsDamage(original, page - 1)) {
    result.detail = "delivered with exit 0, but libtiff finds the page's data damaged (" + *damage +
                    ")" + (details.empty() ? "" : "; " + details);
    return result;
  }
  // No reference decoded at all, whether from the original or from the truth file.
  if (!any) {
    const std::optional<std::vector<uint8_t>> alone = PageAsFirst(original, page - 1);
    if (!alone) {
      result.outcome = Outcome::kUnreferenced;
      result.detail = "delivered (" + why_none + "; libtiff cannot reach the directory)";
      return result;
    }
    WriteFile(scratch, *alone);
    const std::optional<std::vector<uint8_t>> direct = convert(scratch);
    const std::optional<RgbImage> direct_image =
        direct ? DecodeJpegRgb(*direct) : std::optional<RgbImage>();
    if (!direct_image) {
      result.detail = "delivered with exit 0, but neither libtiff (" + why_none +
                      ") nor the converter reads the page from the original";
      return result;
    }
    const Match match = CompareWithReference(*decoded, *direct_image, quality);
    // Agreeing with the converter's own reading stays unreferenced rather than matched, because no
    // libtiff decode backs it.
    result.outcome = match.matched ? Outcome::kUnreferenced : Outcome::kMismatch;
    result.detail = (match.matched ? "matches the converter's reading of the original page ("
                                   : "delivered with exit 0 but unlike the converter's reading "
                                     "of the original page (") +
                    why_none + "): " + match.detail;
    return result;
  }
  // At least one reference decoded, none matched, and libtiff found no damage.
  result.detail = "delivered with exit 0 but " + details;
  return result;
}

}  // namespace halcyra::pipeline::testing
