/*
 * Makes a hidden file under a random name in a target's folder. The file is later revealed and
 * renamed over the target; if it is still held when the object is destroyed, it is removed.
 */
#include "neighbour_file/hidden_neighbour.h"

#include <random>

#include "neighbour_file/platform_file.h"

namespace halcyra::neighbour_file {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return ".";
  // A separator at index 0 means the root, which is kept as the folder.
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string NewHiddenName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  // sizeof counts the terminating nul, so the highest index is sizeof minus 2, the final digit.
  std::uniform_int_distribution<int> pick(0, int{sizeof kLetters} - 2);
  std::string name = ".hc";
  for (int i = 0; i < 8; ++i) name += kLetters[pick(generator)];
  return name;
}

HiddenNeighbour::HiddenNeighbour(const std::string& target)
    : target_(target), folder_(FolderOf(target)) {}

HiddenNeighbour::~HiddenNeighbour() {
  if (!path_.empty()) RemoveFile(path_.c_str());
}

bool HiddenNeighbour::Rename() {
  Reveal();
  if (!RenameReplacing(path_.c_str(), target_.c_str())) return false;
  // Clearing path_ stops the destructor from removing what is now the target.
  path_.clear();
  return true;
}

}  // namespace halcyra::neighbour_file
