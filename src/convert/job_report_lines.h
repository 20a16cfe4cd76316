#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdio>

#include "convert/conversion_job.h"

namespace halcyra {

// The run's account for machines, in JSON Lines: one object per page, and one per input that
// gave no page, with "input", "page" (null for the input as a whole), "pages", "output",
// "outcome" (converted, warning, skipped or failed), "reason" in the words of the final box,
// "bytes" of the JPEG and "seconds" of the page's turn. A path that is not valid UTF-8 is
// written as shown (U+FFFD for each stray byte) with its bytes in "input_base64" or
// "output_base64" beside it. Each line goes to the file whole as its input ends, so a run that
// is killed leaves whole lines of what it did.
class ReportLines {
 public:
  // Creates or empties the report; raises a RuntimeError when it cannot.
  explicit ReportLines(const QString& path);
  ~ReportLines();
  ReportLines(const ReportLines&) = delete;
  ReportLines& operator=(const ReportLines&) = delete;

  // The lines of an input the job went through.
  void Ended(const ConversionJob::InputOutcome& outcome);
  // The line of a path that never became an input, with why.
  void Refused(const QString& path, const QString& reason);

 private:
  void Write(const QJsonObject& line);

  std::FILE* file_ = nullptr;
};

}  // namespace halcyra
