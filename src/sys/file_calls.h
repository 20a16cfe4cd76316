#pragma once

#include <QByteArray>
#include <QString>

namespace halcyra {

// Plain file operations, alike on every platform. Failures raise a RuntimeError mapped from the
// system's error (RuntimeError::FromErrno).

// Makes the folder, open to this user only. False when something of that name exists already.
bool MakePrivateFolder(const QString& path);
// Removes the folder when it is empty; does nothing otherwise.
void RemoveEmptyFolder(const QString& path);
// Removes the file; a file that is not there is no failure.
void RemoveFileIfThere(const QString& path);
// Removes the file when it can; never raises.
void RemoveFileQuietly(const QString& path);
// True when the path's own entry (a link is not followed) is a regular file.
bool IsRegularEntry(const QString& path);
// Lets this user, and only this user, run the program file (where the system keeps such bits).
void MakeProgramOfOwner(const QString& path);
// Writes the bytes into the file, every write and the close checked: a new file when `only_new`
// (an existing one is a failure, never overwritten), else one created or emptied.
void WriteWholeFile(const QByteArray& bytes, const QString& path, bool only_new);
// Gives the file `to` the modification time of `from` (to the system's finest unit); its other
// times stay. A link at `to` is not followed.
void CopyModificationTime(const QString& from, const QString& to);

}  // namespace halcyra
