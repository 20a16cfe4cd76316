/*
 * Holds the parts of input checking that do not depend on the platform: FileVersion comparisons,
 * and two readers built on the per-platform ReadInputHead.
 */
#include "sys/input_file.h"

#include "sys/tiff_signature.h"

namespace halcyra {

bool FileVersion::SameButChangeTime(const FileVersion& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified_ns == other.modified_ns;
}

bool FileVersion::operator==(const FileVersion& other) const {
  return SameButChangeTime(other) && changed_ns == other.changed_ns;
}

InputLook LookAtInput(const QString& path) {
  QByteArray head;
  InputLook look = ReadInputHead(path, 4, head);
  // Only a kNotTiff look, which means a regular file was read, is checked against its first four
  // bytes.
  if (look.kind == InputLook::kNotTiff && StartsAsTiff(head)) look.kind = InputLook::kTiff;
  return look;
}

std::optional<QByteArray> ReadRegularHead(const QString& path, qsizetype size) {
  QByteArray head;
  // kNotRegular and kUnreadable give none; both platforms' ReadInputHead return kNotTiff on
  // success.
  if (ReadInputHead(path, size, head).kind != InputLook::kNotTiff) return std::nullopt;
  return head;
}

}  // namespace halcyra
