#include "convert/output_file.h"

#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "sys/runtime_error.h"

namespace halcyra {
namespace {

std::filesystem::path FsPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

RuntimeError FileError(const QFileDevice& file, const QString& path) {
  if (file.error() == QFileDevice::OpenError && !QFile::exists(path)) {
    return RuntimeError(kPathNotFound);
  }
  return RuntimeError(kPathFileAccessError, QStringLiteral("Path/file access error (") +
                                                file.errorString() + QStringLiteral(")"));
}

}  // namespace

void ReplaceFileAtomically(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) throw FileError(in, source);
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) throw FileError(out, target);
  char buffer[1 << 16];
  for (;;) {
    const qint64 got = in.read(buffer, sizeof buffer);
    if (got < 0) throw FileError(in, source);
    if (got == 0) break;
    if (out.write(buffer, got) != got) throw RuntimeError(kDiskFull);
  }
  if (!out.commit()) throw FileError(out, target);
}

void MoveReplacing(const QString& source, const QString& target) {
  if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
    return;
  }
  ReplaceFileAtomically(source, target);
}

void LinkOrCopy(const QString& source, const QString& target) {
  ::unlink(QFile::encodeName(target).constData());
  if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
    return;
  }
  CopyReplacing(source, target);
}

void CopyReplacing(const QString& source, const QString& target) {
  std::error_code error;
  std::filesystem::copy_file(FsPath(source), FsPath(target),
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) throw RuntimeError::FromErrno(error.value());
}

}  // namespace halcyra
