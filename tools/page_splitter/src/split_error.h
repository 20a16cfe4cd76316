#pragma once

#include <stdexcept>

namespace halcyra::splitter {

// A page (or the input) that cannot be written. The message is the reason, one line, fit to
// follow "page K: " on the program's error output.
class SplitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace halcyra::splitter
