#pragma once

#include <stdexcept>

namespace halcyra::converter {

// A page that cannot be converted. The message is the reason, fit to follow
// the file name on the program's one line of error output.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace halcyra::converter
