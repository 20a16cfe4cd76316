/*
 * Builds the converter-warning pieces and the final box's text. DoneMessage adds up to three
 * sections, for failures, renamed outputs and page warnings, each naming at most kMaxNamedFailures
 * entries and then "... and N more"; with none of them the text is just "Done.".
 */
#include "convert/job_report.h"

#include <QRegularExpression>

#include "sys/path_helpers.h"

namespace halcyra {

QString ConverterWarning(const QString& said) {
  const QString prefix = QStringLiteral("warning: ");
  // Only text that starts exactly with "warning: " counts; the prefix is cut, so "warning: no
  // EXIF" gives "no EXIF", and anything else gives "".
  return said.startsWith(prefix) ? said.mid(prefix.size()) : QString();
}

QString OverCapWarning(const QString& warning) {
  // Takes the over-cap note only when it is the whole warning or its last "; "-separated part: "x;
  // 212 KB at quality 1, over the 150 KB cap" yields "212 KB at quality 1, over the 150 KB cap".
  static const QRegularExpression over(
      QStringLiteral("(?:^|; )(\\d+ KB at quality 1, over the \\d+ KB cap)$"));
  const QRegularExpressionMatch match = over.match(warning);
  return match.hasMatch() ? match.captured(1) : QString();
}

QString DoneMessage(const QList<FailedInput>& failures, int input_count,
                    const QList<RenamedOutput>& renamed, const QList<PageWarning>& warnings) {
  QString text = QStringLiteral("Done.");
  if (!failures.isEmpty()) {
    // Counts failures against all inputs: 2 failures of 5 gives "2 of 5 files could not be
    // converted:".
    text += QStringLiteral("\n\n%1 of %2 file%3 could not be converted:")
                .arg(failures.size())
                .arg(input_count)
                .arg(input_count == 1 ? "" : "s");
    for (qsizetype i = 0; i < failures.size() && i < kMaxNamedFailures; ++i) {
      text += QLatin1Char('\n') + DisplayPath(failures[i].name);
      if (!failures[i].reason.isEmpty()) text += QStringLiteral(": ") + failures[i].reason;
    }
    if (failures.size() > kMaxNamedFailures) {
      text += QStringLiteral("\n... and %1 more").arg(failures.size() - kMaxNamedFailures);
    }
  }
  if (!renamed.isEmpty()) {
    text += QStringLiteral("\n\n%1 output%2 renamed so that no file of this run was replaced:")
                .arg(renamed.size())
                .arg(renamed.size() == 1 ? " was" : "s were");
    for (qsizetype i = 0; i < renamed.size() && i < kMaxNamedFailures; ++i) {
      text += QLatin1Char('\n') + DisplayPath(renamed[i].input) + QStringLiteral(" -> ") +
              DisplayPath(renamed[i].output);
    }
    if (renamed.size() > kMaxNamedFailures) {
      text += QStringLiteral("\n... and %1 more").arg(renamed.size() - kMaxNamedFailures);
    }
  }
  if (!warnings.isEmpty()) {
    text += QStringLiteral("\n\n%1 page%2 converted with a warning:")
                .arg(warnings.size())
                .arg(warnings.size() == 1 ? " was" : "s were");
    for (qsizetype i = 0; i < warnings.size() && i < kMaxNamedFailures; ++i) {
      const PageWarning& w = warnings[i];
      // The input is shown as stored, not through DisplayPath, and its page number only when the
      // input has more than one page.
      text += QLatin1Char('\n') + w.input;
      if (w.page_count > 1) text += QStringLiteral(" page %1").arg(w.page);
      text += QStringLiteral(": ") + w.warning;
    }
    if (warnings.size() > kMaxNamedFailures) {
      text += QStringLiteral("\n... and %1 more").arg(warnings.size() - kMaxNamedFailures);
    }
  }
  return text;
}

}  // namespace halcyra
