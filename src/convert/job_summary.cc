/*
 * Counts one run's outcomes for its final box. Begin resets every counter and starts the clock.
 * Finished and Skipped count each input that ended, and Stopped marks the stop and records an
 * input caught midway. StoppedHeadline, SummaryAfter and OutcomeCounts read those counters to
 * build English sentences, choosing singular or plural by each count. DurationText turns the
 * elapsed time into a coarse duration.
 */
#include "convert/job_summary.h"

#include <QDir>
#include <QStringList>

#include "sys/path_helpers.h"

namespace halcyra {
namespace {

// "1 file", "3 files".
QString Count(int n, const char* one, const char* many) {
  // One takes the singular, and any other count, zero included, the plural: "1 file", "0 files",
  // "3 files".
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

}  // namespace

void JobSummary::Begin(int input_count, const QString& output_folder, bool beside) {
  *this = JobSummary();
  input_count_ = input_count;
  // Without the trailing separator the output folder is kept with.
  folder_ = output_folder.isEmpty() ? QString() : QDir::cleanPath(output_folder);
  beside_ = beside;
  timer_.start();
}

void JobSummary::Finished(int delivered, int page_count, bool failed, bool warned) {
  ++finished_;
  // Each finished input counts exactly once, as failed or as converted; warned_ is counted apart,
  // so a warned input is also one of those two.
  ++(failed ? failed_ : converted_);
  if (warned) ++warned_;
  pages_ += page_count;
  jpegs_ += delivered;
}

void JobSummary::Skipped() {
  ++finished_;
  ++skipped_;
}

void JobSummary::Stopped(const QString& name, int delivered, int page_count) {
  stopped_ = true;
  // A stopped input never reaches finished_, so it stays out of the converted, failed and skipped
  // counts.
  jpegs_ += delivered;
  // An input whose pages were not yet known, or none of them converted, counts as not converted.
  if (delivered > 0) {
    midway_ = Midway{name, delivered, page_count};
    pages_ += page_count;
  }
}

QString JobSummary::StoppedHeadline() const {
  if (finished_ == 0 && !midway_) {
    return QStringLiteral("Stopped before any file was converted.");
  }
  QString done;
  // Decides between "was" and "were" for the converted part.
  bool many = converted_ != 1;
  if (midway_) {
    done = QStringLiteral("%1 of %2 of %3")
               .arg(midway_->delivered)
               .arg(Count(midway_->page_count, "page", "pages"))
               .arg(DisplayPath(midway_->name));
    if (converted_ > 0)
      done += QStringLiteral(" and ") + Count(converted_, "other file", "other files");
    // "1 of 3 pages of a.tif was converted", but "2 of 3 pages of a.tif were converted"; any other
    // converted file also makes it "were".
    many = converted_ > 0 || midway_->delivered != 1;
  } else {
    done = Count(converted_, "file", "files");
  }
  QStringList parts{QStringLiteral("%1 %2 converted").arg(done, many ? "were" : "was")};
  if (failed_ > 0) parts.append(QStringLiteral("%1 failed").arg(failed_));
  if (skipped_ > 0) {
    parts.append(QStringLiteral("%1 %2 skipped").arg(skipped_).arg(skipped_ == 1 ? "was" : "were"));
  }
  // The first part leads, and the rest are joined by commas with " and " before the last:
  // "Stopped. 2 files were converted, 1 failed and 1 was skipped".
  QString text = QStringLiteral("Stopped. ") + parts.takeFirst();
  if (!parts.isEmpty()) {
    const QString last = parts.takeLast();
    text +=
        (parts.isEmpty() ? QString() : QStringLiteral(", ") + parts.join(QStringLiteral(", "))) +
        QStringLiteral(" and ") + last;
  }
  // For example, 5 inputs, 3 finished and one midway leave 1: "; 1 file was not converted".
  const int left = input_count_ - finished_ - (midway_ ? 1 : 0);
  if (left > 0) {
    text += QStringLiteral("; %1 not converted").arg(Count(left, "file was", "files were"));
  }
  return text + QLatin1Char('.');
}

QString JobSummary::OutcomeCounts() const {
  QStringList parts{QStringLiteral("%1 converted").arg(converted_)};
  if (failed_ > 0) parts.append(QStringLiteral("%1 failed").arg(failed_));
  if (warned_ > 0) {
    parts.append(
        QStringLiteral("%1 with %2").arg(warned_).arg(warned_ == 1 ? "a warning" : "warnings"));
  }
  if (skipped_ > 0) {
    parts.append(QStringLiteral("%1 skipped: %2 JPEGs exist")
                     .arg(skipped_)
                     .arg(QLatin1String(skipped_ == 1 ? "its" : "their")));
  }
  return parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString JobSummary::SummaryAfter(std::chrono::milliseconds took) const {
  QString text = Count(jpegs_, "JPEG file was", "JPEG files were") + QStringLiteral(" written ");
  text += beside_ ? QStringLiteral("beside the originals.")
                  : QStringLiteral("to ") + DisplayPath(folder_) + QLatin1Char('.');
  // After a stop, the files planned and those gone through, whose pages alone are known.
  const int gone_through = finished_ + (midway_ ? 1 : 0);
  if (stopped_) {
    // The multi-argument arg fills %2, %3 and %4 in one pass after %1: "Stopped after 3 of 5 files
    // (120 pages), in 35 s."
    text += QStringLiteral("\nStopped after %1 of %2 (%3), in %4.")
                .arg(gone_through)
                .arg(Count(input_count_, "file", "files"), Count(pages_, "page", "pages"),
                     DurationText(took));
  } else {
    text += QLatin1Char('\n') + Count(input_count_, "file", "files") + QStringLiteral(", ") +
            Count(pages_, "page", "pages") + QStringLiteral(", in ") + DurationText(took) +
            QLatin1Char('.');
  }
  return text + QLatin1Char('\n') + OutcomeCounts();
}

QString DurationText(std::chrono::milliseconds took) {
  // Integer division drops the milliseconds. 999 ms gives 0, "less than a second"; 125000 ms gives
  // "2 min 5 s"; 3780000 ms gives 3780 s, "1 h 3 min", with the seconds dropped from the hour
  // form.
  const long long seconds = took.count() / 1000;
  if (seconds < 1) return QStringLiteral("less than a second");
  if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
  return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

}  // namespace halcyra
