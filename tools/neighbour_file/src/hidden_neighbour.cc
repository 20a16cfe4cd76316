#include "neighbour_file/hidden_neighbour.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace halcyra::neighbour_file {
namespace {

mode_t DefaultFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

HiddenNeighbour::HiddenNeighbour(const std::string& target)
    : target_(target), folder_(FolderOf(target)) {}

HiddenNeighbour::~HiddenNeighbour() {
  if (!path_.empty()) unlink(path_.c_str());
}

int HiddenNeighbour::Make() {
  std::string name = folder_ + "/.hcXXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) return -1;
  path_ = name;
  fchmod(fd, DefaultFileMode());
  return fd;
}

bool HiddenNeighbour::Rename() {
  if (std::rename(path_.c_str(), target_.c_str()) != 0) return false;
  path_.clear();
  return true;
}

}  // namespace halcyra::neighbour_file
