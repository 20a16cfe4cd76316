#include "convert/job_summary.h"

#include <QDir>

#include "sys/path_helpers.h"

namespace halcyra {
namespace {

// "1 file", "3 files".
QString Count(int n, const char* one, const char* many) {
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

void JobSummary::Finished(int delivered, int page_count) {
  ++finished_;
  pages_ += page_count;
  jpegs_ += delivered;
}

void JobSummary::Skipped() {
  ++finished_;
  ++skipped_;
}

void JobSummary::Stopped(const QString& name, int delivered, int page_count) {
  stopped_ = true;
  jpegs_ += delivered;
  // An input whose pages were not yet known, or none of them converted, counts as not converted.
  if (delivered > 0) {
    midway_ = Midway{name, delivered, page_count};
    pages_ += page_count;
  }
}

QString JobSummary::StoppedHeadline() const {
  if (finished_ == 0 && !midway_) return QStringLiteral("Stopped before any file was converted.");
  QString done;
  if (midway_) {
    done = QStringLiteral("%1 of %2 of %3")
               .arg(midway_->delivered)
               .arg(Count(midway_->page_count, "page", "pages"))
               .arg(DisplayPath(midway_->name));
    if (finished_ > 0)
      done += QStringLiteral(" and ") + Count(finished_, "other file", "other files");
  } else {
    done = Count(finished_, "file", "files");
  }
  const bool many = midway_ ? finished_ > 0 || midway_->delivered != 1 : finished_ > 1;
  const int left = input_count_ - finished_ - (midway_ ? 1 : 0);
  QString text = QStringLiteral("Stopped. %1 %2 converted").arg(done, many ? "were" : "was");
  if (left > 0) {
    text += QStringLiteral("; %1 not converted").arg(Count(left, "file was", "files were"));
  }
  return text + QLatin1Char('.');
}

QString JobSummary::SummaryAfter(std::chrono::milliseconds took) const {
  QString text = Count(jpegs_, "JPEG file was", "JPEG files were") + QStringLiteral(" written ");
  text += beside_ ? QStringLiteral("beside the originals.")
                  : QStringLiteral("to ") + DisplayPath(folder_) + QLatin1Char('.');
  text += QLatin1Char('\n') + Count(input_count_, "file", "files") + QStringLiteral(", ") +
          Count(pages_, "page", "pages") + QStringLiteral(", in ") + DurationText(took) +
          QLatin1Char('.');
  if (skipped_ > 0) {
    text += QStringLiteral("\n%1 skipped: %2 JPEGs exist.")
                .arg(skipped_)
                .arg(QLatin1String(skipped_ == 1 ? "its" : "their"));
  }
  return text;
}

QString DurationText(std::chrono::milliseconds took) {
  const long long seconds = took.count() / 1000;
  if (seconds < 1) return QStringLiteral("less than a second");
  if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
  return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

}  // namespace halcyra
