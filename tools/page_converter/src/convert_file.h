#pragma once

#include <string>

namespace halcyra::converter {

// Converts the first page of the TIFF at `input` into a JPEG next to it (see
// OutputPathFor). On failure throws ConvertError and leaves no output file.
// Returns what the JPEG lacks that the page carries, and why ("" when
// nothing): the page is delivered all the same.
std::string ConvertFile(const std::string& input, int quality);

}  // namespace halcyra::converter
