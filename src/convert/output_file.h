#pragma once

#include <QString>

namespace halcyra {

// Copies `source` over `target` through a temporary file in the target's folder and a rename,
// so that no reader ever sees half a file and a failed copy leaves the old target alone.
void ReplaceFileAtomically(const QString& source, const QString& target);
// Copies `source` to `target`, replacing an existing file.
void CopyReplacing(const QString& source, const QString& target);

}  // namespace halcyra
