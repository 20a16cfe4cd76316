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
  // The system's own words are kept after the standard description wherever they tell more
  // than it does, so the error report says what really went wrong.
  const auto with_detail = [](int number, const QString& detail) {
    return RuntimeError(
        number, StandardDescription(number) + QStringLiteral(" (") + detail + QStringLiteral(")"));
  };
  const QString system_text = QString::fromLocal8Bit(std::strerror(err));
  switch (err) {
    case ENOENT:
      return RuntimeError(missing_is_path ? kPathNotFound : kFileNotFound);
    case ENOTDIR:
      return with_detail(missing_is_path ? kPathNotFound : kFileNotFound, system_text);
    case EACCES:
      return RuntimeError(kPermissionDenied);
    case EPERM:
      return with_detail(kPermissionDenied, system_text);
    case EROFS:
      // Fixed words rather than the system's, which may be translated: the report must name
      // the cause whatever the locale.
      return with_detail(kPathFileAccessError, QStringLiteral("Read-only file system"));
    case ENOSPC:
      return RuntimeError(kDiskFull);
#ifdef EDQUOT  // Windows has no quota error of its own
    case EDQUOT:
      return with_detail(kDiskFull, system_text);
#endif
    case ENOMEM:
      return RuntimeError(kOutOfMemory);
    default:
      return with_detail(kPathFileAccessError, system_text);
  }
}

}  // namespace halcyra
