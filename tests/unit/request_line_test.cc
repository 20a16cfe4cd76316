/*
 * Checks that EncodeRequest makes one line of printable ASCII with space-separated,
 * percent-escaped fields, and that DecodeRequest turns it back into the same fields.
 */
#include "request_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyra::serve {
namespace {

TEST(RequestLineTest, AnyBytesSurviveTheLine) {
  const std::vector<std::string> fields{"/tmp/a b/out.tmp", "-q", "85",
                                        std::string("x\n\r\t%\x01\x7f\xc3\xa9\xff", 10), "'\"$"};
  const std::string line = EncodeRequest(fields);
  for (const char c : line) {
    EXPECT_GE(static_cast<unsigned char>(c), ' ');
    EXPECT_LT(static_cast<unsigned char>(c), 0x7f);
  }
  EXPECT_EQ(line.substr(0, 19), "/tmp/a%20b/out.tmp ");
  EXPECT_EQ(DecodeRequest(line), fields);
}

TEST(RequestLineTest, WhatTheJobNeverWritesIsRefused) {
  // An empty line, leading, trailing or doubled spaces, cut or non-hex escapes, raw tabs and a
  // lowercase hex escape all decode to nothing; the uppercase form below decodes.
  for (const char* line : {"", " a", "a ", "a  b", "a%4", "a%4g", "a%", "a\tb", "a%4a"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(DecodeRequest(line).has_value());
  }
  EXPECT_EQ(DecodeRequest("a%4A b"), (std::vector<std::string>{"aJ", "b"}));
}

}  // namespace
}  // namespace halcyra::serve
