#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <optional>
#include <utility>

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

// Whether the time left may be shown: a guess from the first pages (the helpers' start, one
// large page) can be off many times over. It is shown once the run's projected whole length
// has held within a fifth of itself over a second or more; from then on it stays.
class SteadyEstimate {
 public:
  static constexpr std::chrono::milliseconds kSpan{1000};
  // A guess of the whole run's length at `elapsed`; true when the time left may be shown.
  bool Steady(std::chrono::milliseconds elapsed, std::chrono::milliseconds projected_total);

 private:
  std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> sample_;
  bool steady_ = false;
};

// The run's clock and its count of pages begun, for the estimate.
class JobProgress {
 public:
  void Begin() {
    pages_done_ = 0;
    steadiness_ = SteadyEstimate();
    timer_.start();
  }
  // The bar's text as page `point.page` begins, `fraction` of the run being done.
  QString Next(const ProgressPoint& point, double fraction) {
    const std::chrono::milliseconds elapsed(timer_.elapsed());
    auto left = TimeLeft(elapsed, fraction, pages_done_++);
    if (left && !steadiness_.Steady(elapsed, elapsed + *left)) left.reset();
    return ProgressText(point, left);
  }

 private:
  int pages_done_ = 0;
  SteadyEstimate steadiness_;
  QElapsedTimer timer_;
};

}  // namespace halcyra
