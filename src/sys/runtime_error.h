#pragma once

#include <QString>
#include <stdexcept>

namespace halcyra {

// The failure numbers of the classic runtime; the error report shows only the description.
enum ErrorNumber : int {
  kInvalidProcedureCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kTypeMismatch = 13,
  kFileNotFound = 53,
  kDiskFull = 61,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kInvalidPropertyValue = 380,
  kDialogBufferTooSmall = 20476,
};

// A failure with a number and a description, as the error report and the callers that test
// numbers (the file dialog, the folder scan) expect.
class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int number, const QString& description);
  // The standard description for one of the numbers above.
  explicit RuntimeError(int number);

  int number() const { return number_; }
  QString description() const { return description_; }

  static QString StandardDescription(int number);
  // Maps an errno value onto the numbers above: ENOENT/ENOTDIR 53 (76 with `missing_is_path`),
  // EACCES/EPERM 70, EROFS 75 "... (Read-only file system)", ENOSPC/EDQUOT 61, ENOMEM 7, any
  // other 75 with the system's text. The system's text follows the description in parentheses
  // wherever it says more than the description does.
  static RuntimeError FromErrno(int err, bool missing_is_path = false);

 private:
  int number_;
  QString description_;
};

}  // namespace halcyra
