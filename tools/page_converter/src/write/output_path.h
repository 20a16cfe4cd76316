#pragma once

#include <filesystem>

namespace halcyra::converter {

// The JPEG goes next to the input, named after the input's file name up to
// its first "." ("a.b.tif" -> "a.jpg", "scan" -> "scan.jpg").
std::filesystem::path OutputPathFor(const std::filesystem::path& input);

}  // namespace halcyra::converter
