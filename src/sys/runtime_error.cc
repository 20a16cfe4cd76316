#include "sys/runtime_error.h"

#include <cerrno>
#include <cstring>

namespace halcyra {

RuntimeError::RuntimeError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number), description_(description) {}

RuntimeError::RuntimeError(int number) : RuntimeError(number, StandardDescription(number)) {}

QString RuntimeError::StandardDescription(int number) {
  switch (number) {
    case kInvalidProcedureCall:
      return QStringLiteral("Invalid procedure call or argument");
    case kOverflow:
      return QStringLiteral("Overflow");
    case kOutOfMemory:
      return QStringLiteral("Out of memory");
    case kTypeMismatch:
      return QStringLiteral("Type mismatch");
    case kFileNotFound:
      return QStringLiteral("File not found");
    case kDiskFull:
      return QStringLiteral("Disk full");
    case kPermissionDenied:
      return QStringLiteral("Permission denied");
    case kPathFileAccessError:
      return QStringLiteral("Path/file access error");
    case kPathNotFound:
      return QStringLiteral("Path not found");
    case kInvalidPropertyValue:
      return QStringLiteral("Invalid property value");
    case kDialogBufferTooSmall:
      return QStringLiteral("The buffer for the selected file names is too small");
    default:
      return QStringLiteral("Application-defined or object-defined error");
  }
}

RuntimeError RuntimeError::FromErrno(int err, bool missing_is_path) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return RuntimeError(missing_is_path ? kPathNotFound : kFileNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
      return RuntimeError(kPermissionDenied);
    case ENOSPC:
    case EDQUOT:
      return RuntimeError(kDiskFull);
    case ENOMEM:
      return RuntimeError(kOutOfMemory);
    default:
      return RuntimeError(kPathFileAccessError,
                          StandardDescription(kPathFileAccessError) + QStringLiteral(" (") +
                              QString::fromLocal8Bit(std::strerror(err)) + QStringLiteral(")"));
  }
}

}  // namespace halcyra
