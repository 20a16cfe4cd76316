/*
 * Turns a failed input into words a user can act on. NotTiffReason reads at most the first 16
 * bytes of a regular file and, when they do not start as a TIFF, names the kind of file by a short
 * signature table. PlainReason prefers that wording only for an input with a path and no pages.
 * NameSharedFailures puts whole paths where file names repeat.
 */
#include "convert/plain_reasons.h"

#include <optional>

#include "sys/input_file.h"
#include "sys/path_helpers.h"
#include "sys/tiff_signature.h"

namespace halcyra {
namespace {

struct Signature {
  QByteArray bytes;
  const char* kind;
};

// Pictures and documents that scans are often saved as under a TIFF name.
const Signature kSignatures[] = {
    {QByteArray("\xFF\xD8\xFF", 3), "a JPEG image"},
    {QByteArray("\x89PNG\r\n\x1A\n", 8), "a PNG image"},
    {QByteArray("GIF8"), "a GIF image"},
    {QByteArray("BM"), "a BMP image"},
    {QByteArray("%PDF"), "a PDF document"},
    {QByteArray("PK\x03\x04", 4), "a ZIP archive"},
};

}  // namespace

QString NotTiffReason(const QString& path) {
  // The one look at an input (through its native bytes, never blocking on a pipe).
  const std::optional<QByteArray> read = ReadRegularHead(path, 16);
  // Unreadable input, or input that is no regular file, gives "" so that PlainReason falls back to
  // the input's own reason.
  if (!read) return QString();
  const QByteArray& head = *read;
  if (StartsAsTiff(head)) return QString();
  const QString prefix = QStringLiteral("not a TIFF file");
  if (head.isEmpty()) return prefix + QStringLiteral(": it is empty");
  for (const Signature& signature : kSignatures) {
    if (head.startsWith(signature.bytes)) {
      return prefix + QStringLiteral(": it is ") + QLatin1String(signature.kind);
    }
  }
  return prefix;
}

QString PlainReason(const JobInput& in) {
  // Only an input that has a path but gave no pages is looked at by its bytes.
  if (in.pages.isEmpty() && !in.input.isEmpty()) {
    const QString kind = NotTiffReason(in.input);
    if (!kind.isEmpty()) return kind;
  }
  return in.Reason();
}

void NameSharedFailures(QList<FailedInput>& failures, const QStringList& paths) {
  for (qsizetype i = 0; i < failures.size() && i < paths.size(); ++i) {
    const QString name = GetFileNamePart(paths[i]);
    for (qsizetype j = 0; j < paths.size(); ++j) {
      // For example, "a/x.tif" and "b/x.tif" both get their whole path, while a name seen once
      // keeps its default; the loop stops at the shorter list.
      if (j != i && GetFileNamePart(paths[j]) == name) failures[i].name = paths[i];
    }
  }
}

}  // namespace halcyra
