#include "neighbour_file/hidden_neighbour.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>

namespace halcyra::neighbour_file {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NewHiddenName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, int{sizeof kLetters} - 2);
  std::string name = ".hc";
  for (int i = 0; i < 8; ++i) name += kLetters[pick(generator)];
  return name;
}

int CreateNewFile(const char* path) {
  // Read access too: libtiff reads back what it wrote.
  return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
}

HiddenNeighbour::HiddenNeighbour(const std::string& target)
    : target_(target), folder_(FolderOf(target)) {}

HiddenNeighbour::~HiddenNeighbour() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool HiddenNeighbour::Rename() {
  if (std::rename(path_.c_str(), target_.c_str()) != 0) return false;
  path_.clear();
  return true;
}

}  // namespace halcyra::neighbour_file
