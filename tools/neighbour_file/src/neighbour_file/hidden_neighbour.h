#pragma once

#include <cerrno>
#include <string>

namespace halcyra::neighbour_file {

// The folder a file of this path is in: "." for a bare name, "/" at the root.
std::string FolderOf(const std::string& path);

// A fresh hidden name beside a target: ".hc" and eight random letters or digits. It is short
// and has nothing of the target's, so that a target whose name is as long as the file system
// allows still has room for it, and the leading dot keeps it out of listings of the folder's
// files.
std::string NewHiddenName();

// Creates a new file at `path` for reading and writing, never one that exists or a link's
// target, with the usual permissions of a new file (the umask applies). The descriptor, or -1
// with errno set. On Windows it is hidden, as the leading dot of its name hides it elsewhere.
int CreateNewFile(const char* path);
// Takes back what CreateNewFile gave the file beyond an ordinary new file's attributes: the
// hidden one on Windows; nothing where a name's leading dot is what hides it.
void RevealFile(const char* path);

// A file made under a hidden name (NewHiddenName) in the target's folder, to be renamed over
// the target once written; removed again unless renamed or kept. The one recipe for such files,
// used by the program and by both of its tools.
class HiddenNeighbour {
 public:
  explicit HiddenNeighbour(const std::string& target);
  ~HiddenNeighbour();
  HiddenNeighbour(const HiddenNeighbour&) = delete;
  HiddenNeighbour& operator=(const HiddenNeighbour&) = delete;

  // Makes the file (CreateNewFile) and returns its descriptor, which the caller closes; -1
  // with errno set when the folder refuses it.
  int Make() {
    const int fd = MakeWith(&CreateNewFile);
    made_new_ = fd >= 0;
    return fd;
  }
  // Runs `make` (create or link under the given path, returning -1 with errno on failure) on
  // fresh names until one is free. Returns what `make` returned last.
  template <typename MakeFunction>
  int MakeWith(MakeFunction make) {
    for (int attempt = 0;; ++attempt) {
      path_ = folder_ + "/" + NewHiddenName();
      const int result = make(path_.c_str());
      if (result >= 0) return result;
      const int error = errno;
      path_.clear();
      errno = error;
      if (error != EEXIST || attempt == 100) return result;
    }
  }
  // Puts the file at the target; false with errno set when the rename fails.
  bool Rename();
  // Gives a file that Make made the attributes of an ordinary new file, before it takes a
  // name users see (a rename keeps them); a second name of another file is left alone.
  void Reveal() {
    if (made_new_ && !path_.empty()) RevealFile(path_.c_str());
  }
  // The file stays where it is: it was put in place some other way, or is wanted as it is.
  void Keep() { path_.clear(); }

  const std::string& target() const { return target_; }
  const std::string& folder() const { return folder_; }
  const std::string& path() const { return path_; }

 private:
  std::string target_;
  std::string folder_;
  std::string path_;  // empty until made, and again once renamed or kept
  bool made_new_ = false;
};

}  // namespace halcyra::neighbour_file
