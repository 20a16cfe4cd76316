#pragma once

#include <cstddef>
#include <cstdint>

namespace halcyra::converter {

// A CMYK press profile (ISO Coated v2, the FOGRA39 characterisation of offset printing on coated
// paper), for CMYK pages that carry no profile of their own: print software shows such pages
// through a standard press profile, and so does this program. Built in from the build machine's
// copy (the converter runs from a temporary folder and has no data files).
struct ProfileBytes {
  const uint8_t* data;
  size_t size;
};
ProfileBytes PressProfile();

}  // namespace halcyra::converter
