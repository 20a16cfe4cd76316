/*
 * Checks PageFileName, which joins a prefix, the page number zero-padded to as many digits as the
 * page count has, and ".tif". A parameterised suite pins exact names for counts from 1 to a
 * million, and a second test checks that for 1200 pages plain string order is page order.
 */
#include "page_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace halcyra::splitter {
namespace {

// One expected name: `page` is the 1-based page number and `count` the file's total pages, which
// sets the width.
struct NameCase {
  size_t page;
  size_t count;
  const char* expected;
};

class PageNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PageNames, NumberIsPaddedToTheDigitsOfTheCount) {
  EXPECT_EQ(PageFileName("/tmp/x/quenfield", GetParam().page, GetParam().count),
            GetParam().expected);
}

// A count of 20000 has five digits, so page 1 becomes "00001"; a count of 10 gives page 9 as "09";
// when page and count are equal the number is not padded.
INSTANTIATE_TEST_SUITE_P(Cases, PageNames,
                         ::testing::Values(NameCase{1, 1, "/tmp/x/quenfield1.tif"},
                                           NameCase{5, 5, "/tmp/x/quenfield5.tif"},
                                           NameCase{9, 10, "/tmp/x/quenfield09.tif"},
                                           NameCase{10, 10, "/tmp/x/quenfield10.tif"},
                                           NameCase{1, 20000, "/tmp/x/quenfield00001.tif"},
                                           NameCase{17577, 20000, "/tmp/x/quenfield17577.tif"},
                                           NameCase{1000000, 1000000,
                                                    "/tmp/x/quenfield1000000.tif"}));

TEST(PageNames, TextOrderIsPageOrder) {
  std::vector<std::string> names;
  // With a count of 1200 every number has four digits, from "q0001" to "q1200", so the names sort
  // as the pages do; unpadded, "q10" would sort before "q2".
  for (size_t page = 1; page <= 1200; ++page) names.push_back(PageFileName("q", page, 1200));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

}  // namespace
}  // namespace halcyra::splitter
