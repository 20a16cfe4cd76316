#include "write/output_path.h"

#include <string>

namespace halcyra::converter {

std::filesystem::path OutputPathFor(const std::filesystem::path& input) {
  const std::string name = input.filename().string();
  const std::string stem = name.substr(0, name.find('.'));
  return input.parent_path() / (stem + ".jpg");
}

}  // namespace halcyra::converter
