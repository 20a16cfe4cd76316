#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <optional>

namespace halcyra {

// What one run did, for its final box: the inputs it went through, the pages they held and the
// JPEGs it delivered, where they went and how long it took.
class JobSummary {
 public:
  // A run over `input_count` inputs begins now. Its JPEGs go to `output_folder`, or beside each
  // original when `beside` (then `output_folder` is the first input's folder, for Open Folder).
  void Begin(int input_count, const QString& output_folder, bool beside);
  // An input ran to its end: `delivered` JPEGs of its `page_count` pages; `failed` when a page
  // or the whole input gave no JPEG, `warned` when a page was delivered with a warning.
  void Finished(int delivered, int page_count, bool failed = false, bool warned = false);
  // An input was not converted because its JPEGs exist.
  void Skipped();
  // The run was stopped in the middle of input `name`.
  void Stopped(const QString& name, int delivered, int page_count);

  int input_count() const { return input_count_; }
  int jpegs() const { return jpegs_; }
  int failed() const { return failed_; }
  int warned() const { return warned_; }
  bool stopped() const { return stopped_; }
  // The folder that holds the results.
  const QString& folder() const { return folder_; }

  // The first line of a stopped run's box: "Stopped. 120 of 300 pages of fax300.tif and 2 other
  // files were converted, 1 failed and 1 was skipped; 2 files were not converted."
  QString StoppedHeadline() const;
  // What was done: "7 JPEG files were written to /out.", "5 files, 320 pages, in 35 s." (after a
  // stop: "Stopped after 3 of 5 files (120 pages), in 35 s."), then the files by outcome:
  // "3 converted, 1 failed, 1 with a warning, 12 skipped: their JPEGs exist."
  QString Summary() const { return SummaryAfter(std::chrono::milliseconds(timer_.elapsed())); }
  QString SummaryAfter(std::chrono::milliseconds took) const;
  // "3 converted, 1 failed, 1 with a warning, 12 skipped: their JPEGs exist."
  QString OutcomeCounts() const;

 private:
  struct Midway {
    QString name;
    int delivered = 0;
    int page_count = 0;
  };
  int input_count_ = 0;
  int finished_ = 0;  // converted, failed or skipped
  int converted_ = 0;
  int failed_ = 0;
  int warned_ = 0;
  int pages_ = 0;
  int jpegs_ = 0;
  int skipped_ = 0;
  bool stopped_ = false;
  bool beside_ = false;
  QString folder_;
  std::optional<Midway> midway_;
  QElapsedTimer timer_;
};

// "35 s", "2 min 5 s", "1 h 3 min"; "less than a second" under one.
QString DurationText(std::chrono::milliseconds took);

}  // namespace halcyra
