#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace halcyra::converter::testing {

// A fresh folder under the system temp folder (mode 0755, so that an
// unprivileged user can read it), removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // File names in the folder, sorted.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path path_;
};

}  // namespace halcyra::converter::testing
