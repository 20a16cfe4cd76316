#include <gtest/gtest.h>

#include "app/product.h"
#include "help/help_button.h"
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
  EXPECT_EQ(prompts.records[0].style, 0);
}

TEST_F(HelpTest, WebSiteOpensOnlyOnSeven) {
  Form1& f = Load();
  for (int drawn = 1; drawn <= 100; ++drawn) VisitWebSiteAtRandom(f, [drawn] { return drawn; });
  ASSERT_EQ(shell.opened.size(), 1);
  EXPECT_EQ(shell.opened[0], QUrl(product::kWebSite));
}

TEST_F(HelpTest, ClockSeededDrawIsUniformOverOneToHundred) {
  const DrawNumber draw = ClockSeededDraw();
  std::vector<int> counts(101, 0);
  for (int i = 0; i < 20000; ++i) {
    const int n = draw();
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 100);
    ++counts[n];
  }
  // Each number expects 200 hits; a bias of this size would show.
  for (int n = 1; n <= 100; ++n) {
    EXPECT_GT(counts[n], 100) << n;
    EXPECT_LT(counts[n], 320) << n;
  }
}

}  // namespace
}  // namespace halcyra::test
