#include "convert/job_report.h"

namespace halcyra {

QString DoneMessage(const QList<FailedInput>& failures, int input_count) {
  QString text = QStringLiteral("Done.");
  if (failures.isEmpty()) return text;
  text += QStringLiteral("\n\n%1 of %2 file%3 could not be converted:")
              .arg(failures.size())
              .arg(input_count)
              .arg(input_count == 1 ? "" : "s");
  for (qsizetype i = 0; i < failures.size() && i < kMaxNamedFailures; ++i) {
    text += QLatin1Char('\n') + failures[i].name;
    if (!failures[i].reason.isEmpty()) text += QStringLiteral(": ") + failures[i].reason;
  }
  if (failures.size() > kMaxNamedFailures) {
    text += QStringLiteral("\n... and %1 more").arg(failures.size() - kMaxNamedFailures);
  }
  return text;
}

}  // namespace halcyra
