#include "sys/input_file.h"

namespace halcyra {

bool FileVersion::SameButChangeTime(const FileVersion& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified_ns == other.modified_ns;
}

bool FileVersion::operator==(const FileVersion& other) const {
  return SameButChangeTime(other) && changed_ns == other.changed_ns;
}

}  // namespace halcyra
