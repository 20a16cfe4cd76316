/*
 * Checks the text of the error report, and how TrappedProcedure runs numbered steps. A failing
 * step, whether it throws a RuntimeError or a std::runtime_error, is reported through the prompt
 * sink with the report text for its line, and the procedure then goes on with the next step. A
 * filter that accepts an error ends the procedure with no report. Also checks
 * MakeApplicationTitle, which cuts a name at a blank.
 */
#include "app/error_report.h"

#include <gtest/gtest.h>

#include "app/product.h"
#include "support/scripted_prompts.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

TEST(ErrorReportTest, TextIsExact) {
  const QString expected =
      QStringLiteral("Permission denied\r\n") + labels::kPushButton4 +
      QStringLiteral("at line 100\r\rPlease email screenshot of this message to ") +
      product::kSupportEmail;
  EXPECT_EQ(ErrorReportText(QStringLiteral("Permission denied"), labels::kPushButton4, 100),
            expected);
  // The label ends in a space, so "at line" follows it with no separator added.
  EXPECT_EQ(labels::kPushButton4, QStringLiteral("in Brenmoor2021/08/31.Form1.PushButton4_Click "));
  // An empty description still leaves the leading CRLF before the label.
  EXPECT_TRUE(
      ErrorReportText(QString(), labels::kFormLoad, 132)
          .startsWith(QStringLiteral("\r\nin Brenmoor2021/08/31.Form1.Form_Load at line 132\r\r")));
}

// Throws a numbered error that the helper itself does not catch, so the step that calls it takes
// it as its own failure.
void CalledWithoutTrap() { throw RuntimeError(kFileNotFound); }

TEST(TrappedProcedureTest, ReportsEachFailureAndResumes) {
  test::ScriptedPrompts prompts;
  TrappedProcedure proc(labels::kPushButton2, prompts);
  std::vector<int> ran;
  proc.Step(100, [&] { ran.push_back(100); });
  // A failure raised inside a called function is reported at the calling step's line, 102.
  proc.Step(102, [&] { CalledWithoutTrap(); });
  proc.Step(104, [&] { throw std::runtime_error("plain failure"); });
  proc.Step(106, [&] { ran.push_back(106); });
  // A test that fails counts as true: execution continues in the guarded block.
  EXPECT_TRUE(proc.Test(108, [&]() -> bool { throw RuntimeError(kPermissionDenied); }));
  // A test that does not fail returns its own value.
  EXPECT_FALSE(proc.Test(110, [] { return false; }));
  // Steps 102 and 104 failed before pushing anything, so only 100 and 106 appear.
  EXPECT_EQ(ran, (std::vector<int>{100, 106}));

  ASSERT_EQ(prompts.records.size(), 3u);
  for (const auto& record : prompts.records) {
    EXPECT_EQ(record.title, QStringLiteral("Application Error"));
    EXPECT_EQ(record.style, 48);
  }
  EXPECT_EQ(prompts.records[0].text,
            ErrorReportText(QStringLiteral("File not found"), labels::kPushButton2, 102));
  // A plain std::runtime_error is reported with its what() text as the description.
  EXPECT_EQ(prompts.records[1].text,
            ErrorReportText(QStringLiteral("plain failure"), labels::kPushButton2, 104));
  EXPECT_EQ(prompts.records[2].text,
            ErrorReportText(QStringLiteral("Permission denied"), labels::kPushButton2, 108));
}

TEST(TrappedProcedureTest, FilterEndsTheProcedureWithoutReport) {
  test::ScriptedPrompts prompts;
  TrappedProcedure proc(labels::kPushButton1, prompts,
                        [](const RuntimeError& e) { return e.number() == kDialogBufferTooSmall; });
  bool later_ran = false;
  proc.Step(100, [] { throw RuntimeError(kDialogBufferTooSmall); });
  proc.Step(102, [&] { later_ran = true; });
  // Once the filter accepts the error, the procedure is ended, so step 102 is skipped and nothing
  // is prompted.
  EXPECT_TRUE(proc.ended());
  EXPECT_FALSE(later_ran);
  EXPECT_TRUE(prompts.records.empty());
}

TEST(ApplicationTitleTest, CutsAtTheLastBlank) {
  EXPECT_EQ(product::MakeApplicationTitle(QStringLiteral("Halcyra Software")),
            QStringLiteral("Halcyra"));
  EXPECT_EQ(product::MakeApplicationTitle(QStringLiteral("One Two Three")),
            QStringLiteral("One Two"));
  EXPECT_EQ(product::MakeApplicationTitle(QStringLiteral("Single")), QStringLiteral("Single"));
  // Sixty characters in ten words: the longest leading run of at most 40 characters.
  const QString sixty =
      QStringLiteral("Alphabet Bravo Charlie Delta Echo Foxtr Golf Hotel Ind Julie");
  ASSERT_EQ(sixty.size(), 60);
  // Trace: the words end at characters 8, 14, 22, 28, 33 and 39 (at "Foxtr"), and adding "Golf"
  // would reach 44, so the cut falls before it.
  EXPECT_EQ(product::MakeApplicationTitle(sixty),
            QStringLiteral("Alphabet Bravo Charlie Delta Echo Foxtr"));
}

}  // namespace
}  // namespace halcyra
