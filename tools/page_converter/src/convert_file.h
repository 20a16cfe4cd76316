#pragma once

#include <cstdint>
#include <string>

#include "encode_page.h"

namespace halcyra::converter {

// Converts the first page of the TIFF at `input` into a JPEG next to it (see
// OutputPathFor). On failure throws ConvertError and leaves no output file.
// Returns what the JPEG lacks that the page carries, and why ("" when
// nothing): the page is delivered all the same. So is a page that does not fit
// options.max_bytes even at quality 1, with its size in the warning.
std::string ConvertFile(const std::string& input, const EncodeOptions& options);

// "212 KB at quality 1, over the 150 KB cap" (kilobytes of 1024 bytes, the size rounded up).
std::string OverCapWarning(uint64_t bytes, uint64_t cap);

}  // namespace halcyra::converter
