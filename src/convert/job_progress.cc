/*
 * Turns elapsed time and the share of the job done into the bar's text. JobProgress::Next gets a
 * raw guess from TimeLeft and keeps it only once SteadyEstimate finds the projected total settled;
 * ShowPage gives the share from the input's row and page index.
 */
#include "convert/job_progress.h"

#include <cmath>
#include <cstdlib>

#include "app/controls.h"
#include "app/main_window.h"
#include "convert/conversion_job.h"
#include "sys/path_helpers.h"

namespace halcyra {

std::optional<std::chrono::milliseconds> TimeLeft(std::chrono::milliseconds elapsed,
                                                  double fraction, int pages_done) {
  // 60 s at fraction 0.25 gives 60 × 0.75 / 0.25 = 180 s left; there is none before
  // kPagesBeforeEstimate pages, or at 0 or 1.
  if (pages_done < kPagesBeforeEstimate || fraction <= 0.0 || fraction >= 1.0) return std::nullopt;
  return std::chrono::milliseconds(
      static_cast<long long>(std::llround(elapsed.count() * (1.0 - fraction) / fraction)));
}

bool SteadyEstimate::Steady(std::chrono::milliseconds elapsed,
                            std::chrono::milliseconds projected_total) {
  if (steady_) return true;
  if (!sample_) {
    sample_ = {elapsed, projected_total};
    return false;
  }
  if (elapsed - sample_->first < kSpan) return false;
  const auto [at, before] = *sample_;
  const long long change = std::llabs(projected_total.count() - before.count());
  // A change of at most a fifth of the new total counts as steady: 100 s then 115 s moves by 15,
  // and 15 × 5 = 75 ≤ 115.
  steady_ = change * 5 <= projected_total.count();
  // Not steady yet: the next look compares with this one.
  sample_ = {elapsed, projected_total};
  return steady_;
}

QString ProgressText(const ProgressPoint& point, std::optional<std::chrono::milliseconds> left) {
  QString text = QStringLiteral("%1: page %2 of %3 (file %4 of %5)")
                     .arg(DisplayPath(point.name))
                     .arg(point.page)
                     .arg(point.page_count)
                     .arg(point.file)
                     .arg(point.file_count);
  if (!left) return text;
  // Coarse on purpose: the pages of one run differ a lot in size.
  const long long seconds = left->count() / 1000;
  if (seconds < 60) return text + QStringLiteral(", less than a minute left");
  // Rounds to the nearest minute: 89 s gives (89 + 30) / 60 = 1; hours round the same way.
  const long long minutes = (seconds + 30) / 60;
  if (minutes < 90) return text + QStringLiteral(", about %1 min left").arg(minutes);
  return text + QStringLiteral(", about %1 h left").arg((minutes + 30) / 60);
}

void ConversionJob::ShowPage(const Input& in, int number, int count, qsizetype index) {
  const double share = in.pages.isEmpty() ? 0.0 : static_cast<double>(index) / in.pages.size();
  // Row 2 of 4 at index 3 of 6 page files gives (2 - 1 + 0.5) / 4 = 0.375.
  const double fraction = in.rows <= 0 ? 0.0 : (in.row - 1 + share) / in.rows;
  form_.ProgressBar1->SetText(
      progress_.Next({GetFileNamePart(in.input), number, count, in.row, in.rows}, fraction));
}

}  // namespace halcyra
