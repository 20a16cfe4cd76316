/*
 * Writes the run's machine-readable report, one JSON object per line. Refused covers a path that
 * never became an input. Ended turns an input's outcome into one line per page it has an account
 * or a failure for, plus a single whole-input line when the page lines do not tell the story. Both
 * build their objects through Line, which fills every key in a fixed order, and PutPath, which
 * adds a base64 twin for a path whose shown form differs. Write serialises each object compactly,
 * ends it with a newline and flushes it at once.
 */
#include "convert/job_report_lines.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <cerrno>

#include "convert/job_input.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

// A line of the report holds one JSON object; this much buffer takes every line in one write.
constexpr std::size_t kBufferBytes = 1 << 20;

// The path as shown, and its own bytes beside it when they are not valid UTF-8.
void PutPath(QJsonObject& line, const QString& key, const QString& path) {
  // An empty path becomes JSON null rather than "", as for a failed page's or a refused path's
  // output.
  if (path.isEmpty()) {
    line.insert(key, QJsonValue::Null);
    return;
  }
  const QString shown = DisplayPath(path);
  line.insert(key, shown);
  // Only a path whose shown form differs from itself gets the twin key, e.g. "input_base64",
  // holding its native bytes.
  if (shown != path) {
    line.insert(key + QStringLiteral("_base64"), QString::fromLatin1(Native(path).toBase64()));
  }
}

// Every line carries all eight keys. "bytes" and "seconds" start null, and only Ended's page lines
// overwrite them, so failed and whole-input lines keep them null.
QJsonObject Line(const QString& input, std::optional<int> page, int pages, const QString& output,
                 const QString& outcome, const QString& reason) {
  QJsonObject line;
  PutPath(line, QStringLiteral("input"), input);
  // A missing page means the line speaks for the input as a whole.
  line.insert(QStringLiteral("page"), page ? QJsonValue(*page) : QJsonValue(QJsonValue::Null));
  line.insert(QStringLiteral("pages"), pages);
  PutPath(line, QStringLiteral("output"), output);
  line.insert(QStringLiteral("outcome"), outcome);
  line.insert(QStringLiteral("reason"), reason);
  line.insert(QStringLiteral("bytes"), QJsonValue::Null);
  line.insert(QStringLiteral("seconds"), QJsonValue::Null);
  return line;
}

}  // namespace

ReportLines::ReportLines(const QString& path) {
  file_ = std::fopen(Native(path).constData(), "wb");
  // The "wb" mode creates the file or empties an existing one; on failure the errno of fopen is
  // raised.
  if (file_ == nullptr) throw RuntimeError::FromErrno(errno, PathLeadsSomewhere(path));
  // setvbuf must precede any I/O on the stream; the 1 MiB full buffer holds a whole line, so it
  // leaves in one write.
  std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
}

ReportLines::~ReportLines() { std::fclose(file_); }

void ReportLines::Write(const QJsonObject& line) {
  // Compact output holds no newlines of its own, so the appended '\n' is the only line break.
  const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
  std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), file_);
  // Flushed after every line, so the file never ends partway through one a later write would
  // finish.
  std::fflush(file_);
}

void ReportLines::Refused(const QString& path, const QString& reason) {
  // A refused path has no page, zero pages and no output.
  Write(Line(path, std::nullopt, 0, QString(), QStringLiteral("failed"), reason));
}

void ReportLines::Ended(const ConversionJob::InputOutcome& outcome) {
  const JobInput* in = outcome.detail;
  // A plain page skipped before any split knows its count from its account alone.
  const int pages =
      std::max(outcome.page_count,
               in == nullptr || in->page_accounts.empty() ? 0 : in->page_accounts.rbegin()->first);
  bool page_failed = false;
  bool any = false;
  // A page with neither an account nor a failure reason, such as one not reached, is passed over
  // and leaves no line.
  for (int page = 1; in != nullptr && page <= pages; ++page) {
    QJsonObject line;
    const auto account = in->page_accounts.find(page);
    const auto failure = in->page_reasons.find(page);
    if (account != in->page_accounts.end()) {
      const JobInput::PageAccount& a = account->second;
      // Skipped wins over a warning; a skipped page's reason is always "its JPEGs exist".
      const QString kind = outcome.skipped        ? QStringLiteral("skipped")
                           : !a.warning.isEmpty() ? QStringLiteral("warning")
                                                  : QStringLiteral("converted");
      line = Line(outcome.input, page, pages, a.output, kind,
                  outcome.skipped ? QStringLiteral("its JPEGs exist") : a.warning);
      line.insert(QStringLiteral("bytes"), static_cast<double>(a.bytes));
      // A skipped page took no turn, so its "seconds" stays null.
      if (!outcome.skipped) {
        line.insert(QStringLiteral("seconds"), static_cast<double>(a.milliseconds) / 1000.0);
      }
    } else if (failure != in->page_reasons.end()) {
      line = Line(outcome.input, page, pages, QString(), QStringLiteral("failed"), failure->second);
      page_failed = true;
    } else {
      continue;
    }
    Write(line);
    any = true;
  }
  // A failure no page line tells (the input as a whole), or an input that gave no page at all.
  if ((outcome.failed && !page_failed) || !any) {
    Write(Line(outcome.input, std::nullopt, pages, QString(),
               outcome.failed    ? QStringLiteral("failed")
               : outcome.skipped ? QStringLiteral("skipped")
                                 : QStringLiteral("converted"),
               outcome.failed ? QString(outcome.reason) : QString()));
  }
}

}  // namespace halcyra
