#pragma once

#include <cstddef>
#include <cstdint>

#include "tiff_layout/tiff_header.h"

namespace halcyra::converter {

// Looks at the first bytes of a would-be TIFF so that the common failures
// (empty, not a TIFF, cut short before the first page) get a plain message
// rather than whatever libtiff says. Throws ConvertError.
void CheckTiffHeader(const uint8_t* head, size_t head_size, uint64_t file_size);

inline constexpr size_t kTiffHeaderBytes = tiff_layout::kTiffHeaderBytes;

}  // namespace halcyra::converter
