#include <windows.h>
// windows.h names the A or W call so; here it is the program's own function.
#undef GetFileAttributes

#include "sys/file_attributes.h"
#include "sys/win_path.h"

namespace halcyra {

// Hidden is an attribute of the file here, not a matter of its name.
bool IsHiddenName(const QString& name) {
  return name != QLatin1String(".") && name != QLatin1String("..");
}

std::optional<int> GetFileAttributes(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  // The system's own value, every bit of it, as the folder scan's comparisons expect there.
  return static_cast<int>(attributes);
}

}  // namespace halcyra
