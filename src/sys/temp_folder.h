#pragma once

#include <QString>

namespace halcyra {

// The working folder of a conversion job, private to the user. On Windows the user's TEMP
// (%TEMP%, else the system's answer for this user), made when missing, when the user keeps it
// private (owned by the user, the system or the administrators, and nobody else may add to it);
// otherwise RunnableTempFolder. Elsewhere $TEMP when it
// is set, not empty, and a private folder of the user's own; otherwise "halcyra-<uid>" in the
// system's temporary location, created with mode 0700 and checked to be the user's own real folder
// (not a link). When that folder is not the user's own (another user made it first) or its file
// system is mounted noexec, RunnableTempFolder instead. The path is absolute and has no
// separator at the end. Raises a RuntimeError when no private folder can be had.
QString TempFolder();

// What TempFolder last did in place of the folder it was given, for the user ("" when it took
// that folder): a TEMP whose path is not valid UTF-8 cannot be handed to a starting program, so
// the helper programs run from RunnableTempFolder instead.
QString TempFolderNote();

// False when `folder` lies on a file system mounted noexec (always true on Windows).
bool MayRunPrograms(const QString& folder);

// A private folder of the user's own where programs may run: on Windows
// "%LOCALAPPDATA%\Halcyra\tmp"; elsewhere "$XDG_RUNTIME_DIR/halcyra", else
// "$HOME/.cache/halcyra/tmp", each made with mode 0700 (and so the folders leading to it that
// are missing) and checked like the fallback of TempFolder. "" when neither will do.
QString RunnableTempFolder();

}  // namespace halcyra
