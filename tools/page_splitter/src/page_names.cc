/*
 * Builds a page file name with its number zero-padded to the page count's width: page 7 of 120
 * gives the prefix, then "007.tif".
 */
#include "page_names.h"

namespace halcyra::splitter {

std::string PageFileName(const std::string& prefix, size_t page, size_t page_count) {
  const size_t width = std::to_string(page_count).size();
  std::string number = std::to_string(page);
  if (number.size() < width) number.insert(0, width - number.size(), '0');
  return prefix + number + ".tif";
}

}  // namespace halcyra::splitter
