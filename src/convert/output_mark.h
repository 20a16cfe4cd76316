#pragma once

#include <QByteArray>
#include <QString>

namespace halcyra {

// A JPEG that had to take another name ("scan (2).jpg") carries a mark of the input and page it
// was written for: a JPEG comment right after its start, holding a digest of the input's real
// path and the page number, so that it names no path. A later run in replace mode may replace
// a file under such a name only when it carries the mark of the same input and page, so that a
// rerun gives the same files as the first run and never replaces a file the user made.

// The mark of page `page` of `input`.
QByteArray OutputMark(const QString& input, int page);

// Puts the mark into the JPEG at `jpeg` (a file of the job's own). Raises a RuntimeError when
// the file cannot be read or written.
void AddOutputMark(const QString& jpeg, const QByteArray& mark);

// Whether the file at `path` is a regular file that carries `mark`.
bool CarriesOutputMark(const QString& path, const QByteArray& mark);

}  // namespace halcyra
