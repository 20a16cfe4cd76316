#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "read/page_info.h"
#include "write/row_writer.h"

namespace halcyra::converter {

// What the user asked the page's size to be; kNone leaves it as it is.
struct ResizeRequest {
  enum class Mode { kNone, kLongest, kFit, kPercent };
  Mode mode = Mode::kNone;
  uint32_t longest = 0;  // kLongest: the longer side at most this many pixels
  uint32_t width = 0;    // kFit: within width x height
  uint32_t height = 0;
  uint32_t percent = 0;  // kPercent
  bool enlarge = false;  // otherwise a page already small enough stays as it is
};

// How the upright (and stretched) page becomes the JPEG's size.
struct ResizePlan {
  bool active = false;
  uint32_t in_width = 0;
  uint32_t in_height = 0;
  uint32_t out_width = 0;
  uint32_t out_height = 0;
  // Bilevel pages are averaged over each output pixel's area (grey, no ringing around the
  // strokes); anything else goes through a Lanczos-3 filter, after an integer box shrink that
  // leaves it a factor of 2..4 to do (libvips' split of the work).
  bool area_average = false;
  Density density;  // scaled with the picture, so the page prints at the size it had
};

// The plan for a page of `width` x `height` at `density`: one scale for both sides (the
// aspect stays), each side rounded and at least 1 pixel. Inactive when nothing is asked, when
// the page would be enlarged without leave, or when the size would not change.
ResizePlan PlanResize(uint32_t width, uint32_t height, const Density& density, bool bilevel,
                      const ResizeRequest& request);

// Resizes rows as `plan` says on their way to `sink`: rows are filtered down the page as they
// arrive, so memory is a few rows of the page (the filter's height), never the page.
class ResizeWriter : public RowWriter {
 public:
  ResizeWriter(const ResizePlan& plan, int components, RowWriter& sink);
  ~ResizeWriter() override;
  ResizeWriter(const ResizeWriter&) = delete;
  ResizeWriter& operator=(const ResizeWriter&) = delete;
  void WriteRow(const uint8_t* row) override;

  class Stage;

 private:
  std::vector<std::unique_ptr<Stage>> stages_;
};

}  // namespace halcyra::converter
