#pragma once

#include <QByteArray>
#include <QString>

namespace halcyra {

// True when `head` begins as a TIFF does: classic (42) or BigTIFF (43), either byte order.
bool StartsAsTiff(const QByteArray& head);

// True when `path` names a regular file (links followed) that begins as a TIFF. What is no
// regular file is never opened (a pipe would block whoever opens it); what cannot be read is
// no TIFF.
bool IsTiffFile(const QString& path);

}  // namespace halcyra
