#include "sys/free_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "sys/path_helpers.h"

namespace halcyra {

std::optional<std::uint64_t> FreeBytes(const QString& folder) {
  struct statvfs info {};
  if (::statvfs(Native(folder).constData(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::uint64_t FileBytes(const QString& path) {
  struct stat st;
  if (::stat(Native(path).constData(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace halcyra
