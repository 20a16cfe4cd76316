#pragma once

#include <QString>

namespace halcyra {

// All of these raise a RuntimeError mapped from the system's errno (RuntimeError::FromErrno):
// a missing source is 53, a missing target folder 76, a folder the user may not write 70, a
// read-only file system 75 and a full disk 61. Whatever fails, an existing target keeps its
// bytes and no partial or temporary file is left behind.

// Copies `source` over `target` through a temporary file in the target's folder and a rename,
// so that no reader ever sees half a file and a failed copy leaves the old target alone. Every
// write, the sync and the close are checked before the rename. The new file gets the old
// target's permissions, or the usual ones of a new file.
void ReplaceFileAtomically(const QString& source, const QString& target);
// Puts `source` at `target` in one step, replacing it: a rename when both lie on one file
// system, otherwise ReplaceFileAtomically (then `source` is left in place). `source` may be
// gone afterwards.
void MoveReplacing(const QString& source, const QString& target);
// Puts `source` at `target` only when no file of that name exists, in one step, so that a file
// made there meanwhile is never replaced either: a rename that refuses to replace when both lie
// on one file system, otherwise a checked copy beside the target put there the same way (then
// `source` is left in place). False, with nothing changed, when `target` exists.
bool MoveIfFree(const QString& source, const QString& target);
// Makes `target` a second name of the file `source` names when the file system allows, else a
// copy of it; a symbolic link is followed, so the target is always the file itself. Replaces an
// existing target; does nothing when both already name the same file. For files that are only
// read afterwards.
void LinkOrCopy(const QString& source, const QString& target);

}  // namespace halcyra
