/*
 * Tests ParseCli: it accepts "-q N -out jpeg INPUT" with the options in any order and N from 1 to
 * 100, and returns no value for an empty list, a missing or repeated option, a value out of range
 * or not a whole number, an unknown option or format, and a missing or second input.
 */
#include "cli.h"

#include <gtest/gtest.h>

namespace halcyra::converter {
namespace {

using Args = std::vector<std::string>;

TEST(CliTest, AcceptsTheDocumentedForm) {
  const auto options = ParseCli({"-q", "85", "-out", "jpeg", "in.tif"});
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->quality, 85);
  EXPECT_EQ(options->input, "in.tif");
}

TEST(CliTest, AcceptsOptionsInAnyOrderAndQualityBounds) {
  const auto low = ParseCli({"in.tif", "-out", "jpeg", "-q", "1"});
  ASSERT_TRUE(low.has_value());
  EXPECT_EQ(low->quality, 1);
  const auto high = ParseCli({"-out", "jpeg", "-q", "100", "in.tif"});
  ASSERT_TRUE(high.has_value());
  EXPECT_EQ(high->quality, 100);
}

TEST(CliTest, RefusesWhatItDoesNotUnderstand) {
  const std::vector<Args> refused = {
      {},
      {"in.tif"},
      {"-q", "85", "in.tif"},
      {"-out", "jpeg", "in.tif"},
      {"-q", "0", "-out", "jpeg", "in.tif"},
      {"-q", "101", "-out", "jpeg", "in.tif"},
      {"-q", "8x", "-out", "jpeg", "in.tif"},
      {"-q", "", "-out", "jpeg", "in.tif"},
      {"-q", "85", "-out", "png", "in.tif"},
      {"-q", "85", "-out", "jpeg", "in.tif", "other.tif"},
      {"-q", "85", "-out", "jpeg", "-v", "in.tif"},
      {"-q", "85", "-q", "90", "-out", "jpeg", "in.tif"},
      {"-q", "85", "-out", "jpeg"},
      {"-q", "85", "-out"},
  };
  for (const Args& args : refused) {
    std::string joined;
    // Each argument is wrapped in brackets, so an empty string shows as "[]" and the failing list
    // can be read from the message.
    for (const auto& a : args) joined += "[" + a + "]";
    EXPECT_FALSE(ParseCli(args).has_value()) << joined;
  }
}

}  // namespace
}  // namespace halcyra::converter
