#pragma once

#include <cstdio>
#include <string>

namespace halcyra::splitter {

// Writes every readable page of `input` as PREFIX + page number + ".tif" and prints one line
// per page that could not be written ("page K: reason") to `errors`, or one line
// "INPUT: reason" when the input cannot be read at all, holds more pages than libtiff allows, or
// its pages would not fit the free space of the prefix's folder. Before writing any page it
// prints "pages N" (the page count) to `announce`, when given. Returns the exit status: 0 when
// every page was written, 1 otherwise.
int SplitFile(const std::string& input, const std::string& prefix, std::FILE* errors,
              std::FILE* announce = nullptr);

}  // namespace halcyra::splitter
