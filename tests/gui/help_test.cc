/*
 * Tests the Help button's hint, the occasional visit to the product web site, and the random draw
 * that decides the visit. VisitWebSiteAtRandom and WireWebVisit receive the draw, and at start-up
 * also the clock and the seeding, as callables. The tests replace these with fixed numbers and
 * record what was asked. Launcher replaces the shell services: it records each address and answers
 * with a chosen result, and a refused visit must be reported without stopping the start-up.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "app/error_report.h"
#include "app/product.h"
#include "help/help_button.h"
#include "help/help_wiring.h"
#include "support/form_fixture.h"

namespace halcyra::test {
namespace {

using HelpTest = FormFixture;

TEST_F(HelpTest, HelpButtonShowsTheHint) {
  Form1& f = Load();
  f.PushButton7->click();
  ASSERT_EQ(prompts.records.size(), 1u);
  EXPECT_EQ(prompts.records[0].text,
            QStringLiteral("Make sure TIFF files are TIFF files and, for example, not JPG files "
                           "with a TIFF file extension."));
  EXPECT_EQ(prompts.records[0].title, QStringLiteral("Halcyra"));
  // Style 0: a plain notice rather than an error report.
  EXPECT_EQ(prompts.records[0].style, 0);
}

TEST_F(HelpTest, WebSiteOpensOnlyOnSeven) {
  Form1& f = Load();
  // Each draw from 1 to 100 is tried once. A single opening means exactly one of the values, 7,
  // opens the site.
  for (int drawn = 1; drawn <= 100; ++drawn) VisitWebSiteAtRandom(f, [drawn] { return drawn; });
  ASSERT_EQ(shell.opened.size(), 1);
  EXPECT_EQ(shell.opened[0], QUrl(product::kWebSite));
}

TEST_F(HelpTest, ClockSeededDrawIsUniformOverOneToHundred) {
  const DrawNumber draw = ClockSeededDraw();
  // Index 0 is left unused so that counts[n] is the hit count of n.
  std::vector<int> counts(101, 0);
  for (int i = 0; i < 20000; ++i) {
    const int n = draw();
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 100);
    ++counts[n];
  }
  // Each number expects 200 hits; a bias of this size would show.
  for (int n = 1; n <= 100; ++n) {
    // Bounds of 100 and 320 allow wide random spread but catch a draw stuck on a few values.
    EXPECT_GT(counts[n], 100) << n;
    EXPECT_LT(counts[n], 320) << n;
  }
}

// A desktop that refuses or accepts every address, and records what it was asked.
class Launcher : public ShellServices {
 public:
  // Records each address before answering, so a refused visit can still be checked afterwards.
  bool OpenInDesktop(const QUrl& url) override {
    asked.append(url);
    return accepts;
  }
  bool accepts = false;
  QList<QUrl> asked;
};

// The start-up of the program's own wiring, with the clock and the draw of the web visit
// injected: the clock gives `now`, the draw records its seed and gives `drawn`.
class WebVisitStartUpTest : public FormFixture {
 protected:
  // Settings and form are rebuilt on every call, so a test can start the program several times.
  // The prompts, the launcher's records and the seeds carry over between starts.
  Form1& LoadAt(std::uint64_t now, int drawn) {
    settings = std::make_unique<SettingsStore>(settings_file);
    form = std::make_unique<Form1>(
        Form1Services{&prompts, &launcher, settings.get(), app_dir, desktop});
    // Replaced by a no-op, so ending the program does nothing during the test.
    form->EndProgram = [] {};
    WireForm1(*form);
    WireWebVisit(
        *form, [now] { return now; },
        [this, drawn](std::uint64_t seed) {
          seeds.push_back(seed);
          return DrawNumber([drawn] { return drawn; });
        });
    form->Form_Load();
    return *form;
  }
  Launcher launcher;
  std::vector<std::uint64_t> seeds;
};

TEST_F(WebVisitStartUpTest, RefusedVisitIsReportedAtLine108AndTheStartUpGoesOn) {
  // Draw 7 with the launcher refusing, since accepts starts as false.
  Form1& f = LoadAt(1234, 7);
  ASSERT_EQ(launcher.asked.size(), 1);
  EXPECT_EQ(launcher.asked[0], QUrl(product::kWebSite));
  const auto reports = prompts.ErrorReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text,
            ErrorReportText(QStringLiteral("File not found"), labels::kFormLoad, 108));
  // The steps after the visit still ran.
  EXPECT_EQ(f.ListView1->headerItem()->text(0), QStringLiteral("TIFF File(s)"));
  EXPECT_EQ(f.Text1->text(), desktop + QLatin1Char('/'));
}

TEST_F(WebVisitStartUpTest, AcceptedOrUndrawnVisitIsSilent) {
  launcher.accepts = true;
  // The first start draws 7 and the visit is accepted. The second draws 8, so the launcher is not
  // asked again and its count stays at 1.
  LoadAt(1, 7);
  EXPECT_EQ(launcher.asked.size(), 1);
  launcher.accepts = false;
  LoadAt(2, 8);
  EXPECT_EQ(launcher.asked.size(), 1);
  EXPECT_TRUE(prompts.ErrorReports().empty());
}

TEST_F(WebVisitStartUpTest, EachStartSeedsItsDrawFromTheClock) {
  LoadAt(1111, 8);
  LoadAt(987654321987ULL, 8);
  // Each start passes its clock value unchanged as the seed, one seed per start.
  EXPECT_EQ(seeds, (std::vector<std::uint64_t>{1111, 987654321987ULL}));
}

TEST(WebVisitDrawTest, SeedDecidesTheDrawAndComesFromTheSystemClock) {
  const auto sequence = [](std::uint64_t seed) {
    const DrawNumber draw = SeededDraw(seed);
    std::vector<int> drawn;
    for (int i = 0; i < 20; ++i) drawn.push_back(draw());
    return drawn;
  };
  // Equal seeds replay the same 20 draws, and a neighbouring seed gives a different sequence.
  EXPECT_EQ(sequence(42), sequence(42));
  EXPECT_NE(sequence(42), sequence(43));
  const auto ticks = [] {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  };
  // Two readings of the system clock in its native ticks bracket the seed, so ClockSeed must read
  // that clock in the same units.
  const std::uint64_t before = ticks();
  const std::uint64_t seed = ClockSeed();
  EXPECT_GE(seed, before);
  EXPECT_LE(seed, ticks());
}

}  // namespace
}  // namespace halcyra::test
