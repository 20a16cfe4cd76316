/*
 * Builds the JPEG's path in the input's folder, cutting the file name at its first dot; a name
 * that starts with a dot, such as ".scan.tif", gives an empty stem and so ".jpg".
 */
#include "write/output_path.h"

#include <string>

#include "neighbour_file/platform_file.h"

namespace halcyra::converter {

std::filesystem::path OutputPathFor(const std::filesystem::path& input) {
  const std::string name = neighbour_file::TextOf(input.filename());
  const std::string stem = name.substr(0, name.find('.'));
  return input.parent_path() / neighbour_file::PathOf(stem + ".jpg");
}

}  // namespace halcyra::converter
