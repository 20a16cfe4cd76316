/*
 * Creates a scratch folder with a random unused name under the system temp folder and deletes it,
 * with everything in it, when the object is destroyed. Names lists the folder's entries in sorted
 * order.
 */
#include "temp_folder.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace halcyra::converter::testing {

TempFolder::TempFolder() {
  namespace fs = std::filesystem;
  std::random_device random;
  // Up to 100 random names are tried. A taken name just moves on to the next try, while any real
  // filesystem error throws at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = fs::temp_directory_path() / ("nconvert-test-" + std::to_string(random()));
    std::error_code error;
    // create_directory is false, with no error, for a name already taken.
    if (!fs::create_directory(name, error)) {
      if (error)
        throw std::runtime_error("cannot create " + name.string() + ": " + error.message());
      continue;
    }
    fs::permissions(name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    path_ = name;
    return;
  }
  throw std::runtime_error("no free name for a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload is used so that removal never throws, because a destructor that throws
  // ends the program.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator yields entries in no fixed order, so sorting makes the list comparable in
  // tests.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace halcyra::converter::testing
