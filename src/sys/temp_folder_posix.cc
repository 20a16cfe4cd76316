#include "sys/temp_folder_posix.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdlib>

#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/temp_folder.h"

namespace halcyra {
namespace {

QString Clean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

QString Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? QString() : PathFromNative(value);
}

// $TEMP when it names a private folder of ours; "" otherwise.
QString FromEnvironment() {
  const QString value = Environment("TEMP");
  if (value.isEmpty()) return {};
  const QString path = Clean(value);
  struct stat st;
  if (::stat(Native(path).constData(), &st) != 0) return {};
  return IsPrivateFolder(st, ::getuid()) ? path : QString();
}

RuntimeError NotPrivate(const QString& path) {
  return RuntimeError(kPathFileAccessError,
                      QStringLiteral("The temporary folder %1 is not a private folder of this user")
                          .arg(QDir::toNativeSeparators(path)));
}

// Creates the missing folders leading to `path` (not `path` itself) with mode 0700.
void MakeParents(const QString& path) {
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString folder;
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    folder += QLatin1Char('/') + parts[i];
    if (::mkdir(Native(folder).constData(), 0700) != 0 && errno != EEXIST) {
      throw RuntimeError::FromErrno(errno, true);
    }
  }
}

// Makes `path` a folder of the user's own with mode 0700 when it is missing and checks that it
// is one: a real folder (a link planted under its name is refused, never followed) that nobody
// else may write into.
void MakeOwnFolder(const QString& path) {
  const QByteArray native = Native(path);
  const uid_t uid = ::getuid();
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    throw RuntimeError::FromErrno(errno, true);
  }
  struct stat st;
  if (::lstat(native.constData(), &st) != 0) throw RuntimeError::FromErrno(errno, true);
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid) throw NotPrivate(path);
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) throw NotPrivate(path);
}

}  // namespace

namespace {

QString note;

// Whether a program can be started in `folder`: the process starter passes paths in UTF-8's
// encoding, which loses a byte that is no part of valid UTF-8.
bool Startable(const QString& folder) { return QFile::encodeName(folder) == Native(folder); }

}  // namespace

QString TempFolderNote() { return note; }

bool IsPrivateFolder(const struct stat& st, uid_t uid) {
  return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool MayRunPrograms(const QString& folder) {
  struct statvfs fs;
  if (::statvfs(Native(folder).constData(), &fs) != 0) return true;  // the start will tell
  return (fs.f_flag & ST_NOEXEC) == 0;
}

QString RunnableTempFolder() {
  QStringList candidates;
  const QString runtime = Environment("XDG_RUNTIME_DIR");
  if (QDir::isAbsolutePath(runtime)) candidates << Clean(runtime + QStringLiteral("/halcyra"));
  const QString home = Environment("HOME");
  if (QDir::isAbsolutePath(home)) {
    candidates << Clean(home + QStringLiteral("/.cache/halcyra/tmp"));
  }
  for (const QString& path : candidates) {
    try {
      MakeParents(path);
      MakeOwnFolder(path);
    } catch (const RuntimeError&) {
      continue;  // the next place may do
    }
    if (MayRunPrograms(path) && Startable(path)) return path;
  }
  return {};
}

QString TempFolder() {
  note.clear();
  QString path = FromEnvironment();
  if (!path.isEmpty() && !Startable(path)) {
    const QString own = RunnableTempFolder();
    if (!own.isEmpty()) {
      note = QStringLiteral(
                 "The temporary folder %1 is not named in UTF-8, so the helper "
                 "programs cannot be started there: %2 is used instead.")
                 .arg(DisplayPath(path), own);
      return own;
    }
  }
  if (path.isEmpty()) {
    path = Clean(QDir::tempPath() + QStringLiteral("/halcyra-") + QString::number(::getuid()));
    try {
      MakeOwnFolder(path);
    } catch (const RuntimeError&) {
      // Another local user may have made a folder (or a link) of that name first, and the name
      // is not ours to take back: the user's own runtime or cache folder serves instead.
      const QString own = RunnableTempFolder();
      if (own.isEmpty()) throw;
      return own;
    }
  }
  if (MayRunPrograms(path)) return path;
  // The tools are run from this folder; a file system mounted noexec would refuse them.
  const QString runnable = RunnableTempFolder();
  if (!runnable.isEmpty()) return runnable;
  throw RuntimeError(kPathFileAccessError,
                     QStringLiteral("The temporary folder %1 does not allow programs to run, and "
                                    "no private folder that does could be made")
                         .arg(QDir::toNativeSeparators(path)));
}

}  // namespace halcyra
