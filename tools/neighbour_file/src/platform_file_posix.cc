#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "neighbour_file/hidden_neighbour.h"
#include "neighbour_file/platform_file.h"

namespace halcyra::neighbour_file {

const char kPathSeparators[] = "/";

bool RemoveFile(const char* path) { return ::unlink(path) == 0; }

bool ReplaceFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

int CreateNewFile(const char* path) {
  // Read access too: libtiff reads back what it wrote.
  return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
}

}  // namespace halcyra::neighbour_file
