/*
 * Reports free space and file size for a path, and the system's texts for a full disk or a used-up
 * quota. Free space is asked of a helper through the folder's native bytes.
 */
#include "sys/free_space.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "neighbour_file/platform_file.h"
#include "sys/path_helpers.h"

namespace halcyra {

std::optional<std::uint64_t> FreeBytes(const QString& folder) {
  return neighbour_file::FreeBytesIn(Native(folder).constData());
}

std::uint64_t FileBytes(const QString& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(FsPath(path), error);
  // The error_code form of file_size does not throw; a missing file and an empty one both give 0.
  return error ? 0 : static_cast<std::uint64_t>(size);
}

QStringList NoSpaceTexts() {
  QStringList texts{QString::fromLocal8Bit(std::strerror(ENOSPC))};
#ifdef EDQUOT  // Windows has no quota error of its own
  texts << QString::fromLocal8Bit(std::strerror(EDQUOT));
#endif
  return texts;
}

}  // namespace halcyra
