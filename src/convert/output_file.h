#pragma once

#include <QString>

namespace halcyra {

// Copies `source` over `target` through a temporary file in the target's folder and a rename,
// so that no reader ever sees half a file and a failed copy leaves the old target alone.
void ReplaceFileAtomically(const QString& source, const QString& target);
// Puts `source` at `target` in one step, replacing it: a rename when both lie on one file
// system, otherwise ReplaceFileAtomically. `source` may be gone afterwards.
void MoveReplacing(const QString& source, const QString& target);
// Copies `source` to `target`, replacing an existing file.
void CopyReplacing(const QString& source, const QString& target);
// Makes `target` a second name of `source` when the file system allows, else a copy of it.
// For files that are only read afterwards.
void LinkOrCopy(const QString& source, const QString& target);

}  // namespace halcyra
