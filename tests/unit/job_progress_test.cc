#include "convert/job_progress.h"

#include <gtest/gtest.h>

namespace halcyra {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct TextCase {
  int pages_done;
  milliseconds elapsed;
  double fraction;
  const char* text;
};

class ProgressTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProgressTextTest, CountsFirstThenACoarseTimeLeft) {
  const TextCase& c = GetParam();
  const ProgressPoint point{QStringLiteral("fax300.tif"), 120, 300, 1, 5};
  EXPECT_EQ(ProgressText(point, TimeLeft(c.elapsed, c.fraction, c.pages_done)).toStdString(),
            c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressTextTest,
    ::testing::Values(
        // Too few pages for a guess, however long they took.
        TextCase{0, seconds(0), 0.0, "fax300.tif: page 120 of 300 (file 1 of 5)"},
        TextCase{2, seconds(600), 0.5, "fax300.tif: page 120 of 300 (file 1 of 5)"},
        TextCase{3, seconds(10), 0.5,
                 "fax300.tif: page 120 of 300 (file 1 of 5), less than a minute left"},
        // A quarter in 60 s: three quarters take 180 s.
        TextCase{119, seconds(60), 0.25,
                 "fax300.tif: page 120 of 300 (file 1 of 5), about 3 min left"},
        TextCase{119, seconds(1800), 0.25,
                 "fax300.tif: page 120 of 300 (file 1 of 5), about 2 h left"},
        // Nothing done yet, or all done: no guess.
        TextCase{5, seconds(30), 0.0, "fax300.tif: page 120 of 300 (file 1 of 5)"},
        TextCase{5, seconds(30), 1.0, "fax300.tif: page 120 of 300 (file 1 of 5)"}));

}  // namespace
}  // namespace halcyra
