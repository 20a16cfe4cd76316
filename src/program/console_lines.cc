/*
 * Builds the console lines of a --convert run. OutcomeLine makes one line per input from its
 * outcome, with PageNotes adding its renamed and warned pages, and FinalLine makes the closing
 * summary line. Warnings and failure reasons pass through EscapeControls, so each stays on one
 * line.
 */
#include "program/console_lines.h"

#include <QStringList>

namespace halcyra {
namespace {

// Counts C0 controls below 0x20, DEL (0x7f) and the C1 range 0x80 to 0x9f as controls.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

// What a renamed or warned page adds to its input's line.
QStringList PageNotes(const ConversionJob::InputOutcome& outcome,
                      const std::function<QString(const QString&)>& name_of) {
  const bool several = outcome.page_count > 1;
  const auto page = [&](int number) {
    // Page numbers are shown only when the input has more than one page, so a single page's note
    // starts with "-> " or "warning: ".
    return several ? QStringLiteral("page %1 ").arg(number) : QString();
  };
  QStringList notes;
  for (const auto& [number, path] : outcome.renamed) {
    notes.append(page(number) + QStringLiteral("-> ") + name_of(path));
  }
  for (const auto& [number, warning] : outcome.warned) {
    notes.append(page(number) + QStringLiteral("warning: ") + EscapeControls(warning));
  }
  return notes;
}

}  // namespace

QString EscapeControls(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    if (!IsControl(c)) {
      out += QString::fromUcs4(&c, 1);
      continue;
    }
    switch (c) {
      case '\a':
        out += QStringLiteral("\\a");
        break;
      case '\b':
        out += QStringLiteral("\\b");
        break;
      case '\t':
        out += QStringLiteral("\\t");
        break;
      case '\n':
        out += QStringLiteral("\\n");
        break;
      case '\v':
        out += QStringLiteral("\\v");
        break;
      case '\f':
        out += QStringLiteral("\\f");
        break;
      case '\r':
        out += QStringLiteral("\\r");
        break;
      default:
        // Each byte of its UTF-8 form in octal.
        for (const char byte : QString::fromUcs4(&c, 1).toUtf8()) {
          // Each byte is written as three zero-padded octal digits: ESC (0x1b) becomes \033, and
          // U+0085, whose UTF-8 bytes are 0xC2 0x85, becomes \302\205.
          out +=
              QStringLiteral("\\%1").arg(static_cast<unsigned char>(byte), 3, 8, QLatin1Char('0'));
        }
    }
  }
  return out;
}

QString PagesText(int n) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? "page" : "pages"));
}

QString OutcomeLine(const ConversionJob::InputOutcome& outcome,
                    const std::function<QString(const QString&)>& name_of) {
  const QString name = name_of(outcome.input);
  if (outcome.skipped) return name + QStringLiteral(": skipped: its JPEGs exist");
  QString line;
  if (outcome.failed) {
    // Only a failed input that still delivered pages gets the count, for example " (2 of 3 pages
    // converted)".
    const QString done = outcome.delivered > 0 ? QStringLiteral(" (%1 of %2 converted)")
                                                     .arg(outcome.delivered)
                                                     .arg(PagesText(outcome.page_count))
                                               : QString();
    line = QStringLiteral("%1: failed%2: %3")
               .arg(name, done, EscapeControls(QString(outcome.reason).replace('\n', ' ')));
  } else {
    line = name + QStringLiteral(": ") + PagesText(outcome.page_count);
  }
  const QStringList notes = PageNotes(outcome, name_of);
  if (notes.isEmpty()) return line;
  // A single page's renamed JPEG reads as "a.tif: 1 page -> out/a (2).jpg".
  const bool arrow_first = !outcome.failed && notes.first().startsWith(QStringLiteral("-> "));
  return line + (arrow_first ? QStringLiteral(" ") : QStringLiteral("; ")) +
         notes.join(QStringLiteral("; "));
}

QString FinalLine(const QString& headline, const QString& summary, bool failed, bool warned) {
  QString first = headline;
  // Only the plain "Done." headline is replaced, and failures take precedence over warnings; any
  // other headline is kept as given.
  if (headline == QStringLiteral("Done.")) {
    if (failed) {
      first = QStringLiteral("Finished with failures.");
    } else if (warned) {
      first = QStringLiteral("Finished with warnings.");
    }
  }
  // The summary's newlines become spaces, so the whole result is a single line.
  return first + QLatin1Char(' ') + QString(summary).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace halcyra
