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

// A run whose first pages (the helpers' start) project ten times its length shows no time left
// until the projection has held for a second; then it keeps showing.
TEST(SteadyEstimateTest, ShowsNoTimeLeftUntilTheProjectionHolds) {
  const struct {
    int at_ms;
    int total_ms;
    bool shown;
  } looks[] = {
      {100, 180000, false},  // page 3 after the helpers' start: "about 3 min"
      {600, 20000, false},   // half a second later: no second has passed
      {1200, 8000, false},   // a second on, the projection fell by more than a fifth
      {1800, 7000, false},   // within a fifth, but not yet a second since the last look
      {2300, 7400, true},    // a second after 8000: within a fifth
      {2400, 90000, true},   // once shown, it stays
  };
  SteadyEstimate steadiness;
  for (const auto& look : looks) {
    EXPECT_EQ(steadiness.Steady(milliseconds(look.at_ms), milliseconds(look.total_ms)), look.shown)
        << look.at_ms;
  }
}

}  // namespace
}  // namespace halcyra
