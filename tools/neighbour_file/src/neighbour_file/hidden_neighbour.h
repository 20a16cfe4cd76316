#pragma once

#include <string>

namespace halcyra::neighbour_file {

// The folder a file of this path is in: "." for a bare name, "/" at the root.
std::string FolderOf(const std::string& path);

// A file made under a hidden temporary name in the target's folder, to be renamed over the
// target once written; removed again unless renamed. The name is short and has nothing of the
// target's, so that a target whose name is as long as the file system allows still has room
// for it, and the leading dot keeps it out of listings of the folder's files.
class HiddenNeighbour {
 public:
  explicit HiddenNeighbour(const std::string& target);
  ~HiddenNeighbour();
  HiddenNeighbour(const HiddenNeighbour&) = delete;
  HiddenNeighbour& operator=(const HiddenNeighbour&) = delete;

  // Makes the file with the usual permissions of a new file and returns its descriptor, which
  // the caller closes; -1 with errno set when the folder refuses it.
  int Make();
  // Puts the file at the target; false with errno set when the rename fails.
  bool Rename();

  const std::string& folder() const { return folder_; }
  const std::string& path() const { return path_; }

 private:
  std::string target_;
  std::string folder_;
  std::string path_;  // empty until made, and again once renamed
};

}  // namespace halcyra::neighbour_file
