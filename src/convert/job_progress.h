#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <optional>

namespace halcyra {

// Where a run stands, as the bar tells it.
struct ProgressPoint {
  QString name;  // the input's file name
  int page = 1;
  int page_count = 1;
  int file = 1;
  int file_count = 1;
};

// How many pages a run converts before it guesses the time left.
inline constexpr int kPagesBeforeEstimate = 3;

// The time left of a run that took `elapsed` for `fraction` (0 to 1) of its work, `pages_done`
// pages; none until a few pages are done.
std::optional<std::chrono::milliseconds> TimeLeft(std::chrono::milliseconds elapsed,
                                                  double fraction, int pages_done);

// "fax300.tif: page 120 of 300 (file 1 of 5)", then ", about 2 min left" when `left` is known.
QString ProgressText(const ProgressPoint& point,
                     std::optional<std::chrono::milliseconds> left = std::nullopt);

// The run's clock and its count of pages begun, for the estimate.
class JobProgress {
 public:
  void Begin() {
    pages_done_ = 0;
    timer_.start();
  }
  // The bar's text as page `point.page` begins, `fraction` of the run being done.
  QString Next(const ProgressPoint& point, double fraction) {
    const auto left =
        TimeLeft(std::chrono::milliseconds(timer_.elapsed()), fraction, pages_done_++);
    return ProgressText(point, left);
  }

 private:
  int pages_done_ = 0;
  QElapsedTimer timer_;
};

}  // namespace halcyra
