/*
 * Checks that CheckTiffHeader accepts little-endian, big-endian and BigTIFF headers, and that each
 * rejected header's message starts with the expected problem. Verdict turns either outcome into a
 * string ("ok" or the error text), so one table lists passing and failing headers together.
 */
#include "read/tiff_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert_error.h"

namespace halcyra::converter {
namespace {

std::string Verdict(const std::vector<uint8_t>& head, uint64_t file_size) {
  try {
    CheckTiffHeader(head.data(), head.size(), file_size);
    return "ok";
  } catch (const ConvertError& error) {
    return error.what();
  }
}

TEST(TiffHeaderTest, NamesTheCommonProblems) {
  const struct {
    std::vector<uint8_t> head;
    uint64_t size;
    std::string starts_with;
  } cases[] = {
      {{}, 0, "empty file"},
      {{'I', 'I', 42, 0, 8, 0, 0, 0}, 100, "ok"},
      {{'M', 'M', 0, 42, 0, 0, 0, 8}, 100, "ok"},
      {{'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}, 100, "ok"},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'}, 100, "not a TIFF file"},
      {{'I', 'I', 41, 0, 8, 0, 0, 0}, 100, "not a TIFF file"},
      {{'h', 'e', 'l', 'l', 'o'}, 5, "not a TIFF file"},
      {{'I', 'I', 42}, 3, "truncated"},
      {{'I', 'I', 42, 0, 8, 0}, 6, "truncated"},
      {{'I', 'I', 42, 0, 0, 1, 0, 0}, 100, "truncated"},
      {{'I', 'I', 42, 0, 0, 0, 0, 0}, 100, "the TIFF file has no pages"},
  };
  for (const auto& c : cases) {
    const std::string verdict = Verdict(c.head, c.size);
    // rfind from position 0 only matches at the start, so it returns 0 exactly when the verdict
    // begins with starts_with. The whole verdict is printed on a mismatch.
    EXPECT_EQ(verdict.rfind(c.starts_with, 0), 0u) << verdict;
  }
}

}  // namespace
}  // namespace halcyra::converter
