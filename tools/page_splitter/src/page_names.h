#pragma once

#include <cstddef>
#include <string>

namespace halcyra::splitter {

// PREFIX + the page number zero-padded to the digits of the page count + ".tif", so that a plain
// text sort of the names is the document order, however many pages there are.
std::string PageFileName(const std::string& prefix, size_t page, size_t page_count);

}  // namespace halcyra::splitter
