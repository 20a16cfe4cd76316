#pragma once

#include <QString>
#include <functional>

#include "convert/conversion_job.h"

namespace halcyra {

// What `halcyra --convert` prints: one line per input, one file per line.

// The text with every control character written out as `ls -b` does ("\n", "\t", "\033", ...),
// so that a name can neither break a line nor reach the terminal as a command.
QString EscapeControls(const QString& text);

// "1 page", "3 pages".
QString PagesText(int n);

// An input's line, without its end: "in/a.tif: 3 pages", then where each renamed JPEG went and
// what each warned page lacks ("in/b/scan.tif: 1 page -> out/scan (2).jpg; warning: ..."). A
// skipped or failed input says so. `name_of` gives how a path is shown.
QString OutcomeLine(const ConversionJob::InputOutcome& outcome,
                    const std::function<QString(const QString&)>& name_of);

// The last line: the final box's first line and its summary on one line. "Done." only when
// nothing failed and nothing was delivered with a warning.
QString FinalLine(const QString& headline, const QString& summary, bool failed, bool warned);

}  // namespace halcyra
