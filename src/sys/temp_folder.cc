/*
 * Finds the user's private temporary folder and throws RuntimeError when there is none. $TEMP is
 * used when stat shows a folder the user owns that neither group nor others may write. Otherwise
 * it uses halcyra-<uid> under Qt's temporary path, made with mode 0700 and checked with lstat.
 */
#include "sys/temp_folder.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>

#include "sys/runtime_error.h"

namespace halcyra {
namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Absolute, with '.', '..' and doubled separators gone, so one folder always gives one string.
QString Clean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// $TEMP when it names a private folder of ours; "" otherwise.
QString FromEnvironment() {
  const char* value = std::getenv("TEMP");
  if (value == nullptr || *value == '\0') return {};
  const QString path = Clean(QFile::decodeName(value));
  struct stat st;
  // stat follows links, so a link to a private folder is accepted; a missing path falls back
  // below.
  if (::stat(Native(path).constData(), &st) != 0) return {};
  return IsPrivateFolder(st, ::getuid()) ? path : QString();
}

RuntimeError NotPrivate(const QString& path) {
  return RuntimeError(kPathFileAccessError,
                      QStringLiteral("The temporary folder %1 is not a private folder of this user")
                          .arg(QDir::toNativeSeparators(path)));
}

}  // namespace

bool IsPrivateFolder(const struct stat& st, uid_t uid) {
  return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString TempFolder() {
  const QString from_environment = FromEnvironment();
  if (!from_environment.isEmpty()) return from_environment;

  const uid_t uid = ::getuid();
  const QString path = Clean(QDir::tempPath() + QStringLiteral("/halcyra-") + QString::number(uid));
  const QByteArray native = Native(path);
  // EEXIST is no error: a folder left by an earlier run is reused and checked below.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    throw RuntimeError::FromErrno(errno, true);
  }
  // lstat: a link planted under our name is refused, never followed.
  struct stat st;
  if (::lstat(native.constData(), &st) != 0) throw RuntimeError::FromErrno(errno, true);
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid) throw NotPrivate(path);
  // Any group or other bit, read included, is stripped: 0755 is changed to 0700, and 0700 skips
  // the call.
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) throw NotPrivate(path);
  return path;
}

}  // namespace halcyra
