#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace halcyra {

// What may be an input of a job is a regular file, links followed: a pipe would block whoever
// opens it, a device could be read for ever.
// Why a file is refused as an input.
inline constexpr char kNotAnInputReason[] = "not a regular file";

// Whether `path` is refused as an input when it is added to the list: true when it names
// something (links followed) that is not a regular file. A path that cannot be examined (gone,
// not reachable) is kept; its job says what is wrong.
bool RefusedAsInput(const QString& path);

// What a look at a path's first bytes found, as a scan of a folder needs to know it.
struct InputLook {
  enum Kind { kTiff, kNotTiff, kNotRegular, kUnreadable } kind = kUnreadable;
  QString why;  // for kUnreadable: what the system said
};
// Opens `path` through its native bytes (a name that is not valid UTF-8 too) without blocking,
// refuses what is no regular file once opened, and reads its first bytes: the one answer to
// "may this be an input, and is it a TIFF".
InputLook LookAtInput(const QString& path);

// Opens `path` as LookAtInput does and reads its first `size` bytes into `head` when it is a
// regular file; the look's kind is kNotTiff then, whatever the bytes (one file per platform).
InputLook ReadInputHead(const QString& path, qsizetype size, QByteArray& head);

// The first `size` bytes (fewer when the file is shorter) of the regular file `path`, opened as
// LookAtInput opens it; none when it is no regular file or cannot be read.
std::optional<QByteArray> ReadRegularHead(const QString& path, qsizetype size);

// Which file an input is, and in which state: when any of these differ, the file was replaced
// or changed.
struct FileVersion {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
  qint64 modified_ns = 0;  // since the epoch
  qint64 changed_ns = 0;   // Windows: the change time of its file index record
  bool operator==(const FileVersion& other) const;
  // The same, but for the change time, which a new name of the file changes too.
  bool SameButChangeTime(const FileVersion& other) const;
  bool operator!=(const FileVersion& other) const { return !(*this == other); }
};
// The identity of the file `path` leads to (links followed); none when it cannot be examined.
std::optional<FileVersion> VersionOf(const QString& path);

// Puts the input `source` at `target` (an existing file there is replaced; its folder must
// exist) for tools that only read it: a second name of the file where the file system allows,
// else a copy. The source is opened without blocking and checked as opened, so that a pipe or
// device is refused ("not a regular file") without ever being read. Raises a RuntimeError
// mapped from errno when it cannot be done; nothing is left at `target` then. Returns the
// source's version once staged (a second name changes the file's change time).
FileVersion StageInput(const QString& source, const QString& target);

}  // namespace halcyra
