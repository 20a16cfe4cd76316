#include "write/output_path.h"

#include <gtest/gtest.h>

namespace halcyra::converter {
namespace {

TEST(OutputPathTest, NameUpToTheFirstDotPlusJpg) {
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"/scans/a.tif", "/scans/a.jpg"},
      {"/scans/a.b.tif", "/scans/a.jpg"},
      {"/scans/page", "/scans/page.jpg"},
      {"/scans.d/page", "/scans.d/page.jpg"},
      {"relative/x.TIFF", "relative/x.jpg"},
      {"plain.tif", "plain.jpg"},
      {"/s/report 2024.v2.tif", "/s/report 2024.jpg"},
  };
  // In the generic form: Windows joins the folder and the name with its own separator.
  for (const auto& c : cases) {
    EXPECT_EQ(OutputPathFor(c.input).generic_string(), c.output) << c.input;
  }
}

}  // namespace
}  // namespace halcyra::converter
