/*
 * Tests what Form1 shows and stores when it loads and afterwards. Each test seeds the settings
 * with Store, builds the form with Load, and reads settings back with Stored, where "<missing>"
 * marks a key that was never written. Bad stored values must produce exactly one error report each
 * and leave the control at its default, while change and click handlers write a user's edits to
 * the settings at once. Restoring a value can itself raise those handlers, which is why some keys
 * are written during Load.
 */
#include <gtest/gtest.h>

#include <QHeaderView>

#include "app/error_report.h"
#include "support/form_fixture.h"

namespace halcyra::test {
namespace {

using StartUpTest = FormFixture;

TEST_F(StartUpTest, FirstRunOnAnEmptyStore) {
  Form1& f = Load();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Halcyra Software"));
  EXPECT_EQ(f.ApplicationTitle(), QStringLiteral("Halcyra"));
  EXPECT_FALSE(f.windowIcon().isNull());
  ASSERT_EQ(f.ListView1->columnCount(), 1);
  EXPECT_EQ(f.ListView1->headerItem()->text(0), QStringLiteral("TIFF File(s)"));
  // Integer division: 7000 / 15 is 466.67, so the expected column width is 466.
  EXPECT_EQ(f.ListView1->header()->sectionSize(0), 7000 / 15);
  EXPECT_EQ(f.Text1->text(), desktop + QLatin1Char('/'));
  EXPECT_EQ(f.Slider1->value(), 85);
  EXPECT_EQ(f.Frame2->title(), QStringLiteral("Output JPG image quality: 85%"));
  EXPECT_TRUE(f.Option1->isChecked());
  EXPECT_FALSE(f.Option2->isChecked());
  EXPECT_TRUE(f.Frame1->isEnabled());
  EXPECT_TRUE(prompts.records.empty());
  // Restoring raised the change handler of the text, which wrote it straight back; the
  // slider and the option kept their values, so nothing changed and nothing was written.
  EXPECT_EQ(Stored("Text1"), desktop + QLatin1Char('/'));
  EXPECT_EQ(Stored("Slider1"), QStringLiteral("<missing>"));
  EXPECT_EQ(Stored("Option1"), QStringLiteral("<missing>"));
}

// One parameter set: a null option string leaves that key unstored, and the three flags are the
// states expected after Load.
struct OptionCase {
  const char* option1;
  const char* option2;
  bool option1_on, option2_on, frame1_enabled;
};

class StoredOptionsTest : public FormFixture, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(StoredOptionsTest, Restores) {
  const OptionCase& c = GetParam();
  if (c.option1) Store("Option1", QString::fromUtf8(c.option1));
  if (c.option2) Store("Option2", QString::fromUtf8(c.option2));
  Form1& f = Load();
  EXPECT_TRUE(prompts.ErrorReports().empty());
  EXPECT_EQ(f.Option1->isChecked(), c.option1_on);
  EXPECT_EQ(f.Option2->isChecked(), c.option2_on);
  EXPECT_EQ(f.Frame1->isEnabled(), c.frame1_enabled);
  // Text1 follows Frame1, so turning Option2 on disables the output folder field as well.
  EXPECT_EQ(f.Text1->isEnabled(), c.frame1_enabled);
  // A restore that turned an option on raised its click, which stored both states.
  if (c.option2_on) {
    EXPECT_EQ(Stored("Option1"), QStringLiteral("False"));
    EXPECT_EQ(Stored("Option2"), QStringLiteral("True"));
  }
}

// Option2 is restored after Option1, so whichever is on last decides. "TRUE" shows the text is
// read regardless of case, and "0" and "-1" show that numbers are accepted, with -1 counting as
// on.
INSTANTIATE_TEST_SUITE_P(Settings, StoredOptionsTest,
                         ::testing::Values(OptionCase{"False", "True", false, true, false},
                                           // The later restore wins.
                                           OptionCase{"True", "True", false, true, false},
                                           OptionCase{"TRUE", nullptr, true, false, true},
                                           OptionCase{"0", "-1", false, true, false},
                                           // Neither on, as only an edited file can leave them.
                                           OptionCase{"False", "False", false, false, false}));

TEST_F(StartUpTest, BadSliderValuesAreReportedAtLine134) {
  // The same fixture is reloaded for each bad value, so the records are cleared first to count
  // only this load's report.
  for (const char* bad : {"150", "abc"}) {
    prompts.records.clear();
    Store("Slider1", QString::fromUtf8(bad));
    Form1& f = Load();
    const auto reports = prompts.ErrorReports();
    ASSERT_EQ(reports.size(), 1u) << bad;
    // A non-number fails the conversion itself, while "150" converts but is rejected by the
    // slider, hence the two different descriptions.
    const QString description = QString::fromUtf8(bad) == QLatin1String("abc")
                                    ? QStringLiteral("Type mismatch")
                                    : QStringLiteral("Invalid property value");
    EXPECT_EQ(reports[0].text, ErrorReportText(description, labels::kFormLoad, 134));
    EXPECT_EQ(reports[0].style, 48);
    // The failed restore leaves the slider at its default, and the frame title, built from the
    // slider, shows the same 85.
    EXPECT_EQ(f.Slider1->value(), 85);
    EXPECT_EQ(f.Frame2->title(), QStringLiteral("Output JPG image quality: 85%"));
    // The stored value is not repaired.
    EXPECT_EQ(Stored("Slider1"), QString::fromUtf8(bad));
  }
}

TEST_F(StartUpTest, StoredValuesAreRestored) {
  Store("Text1", QString());
  Store("Slider1", "100");
  Form1& f = Load();
  EXPECT_EQ(f.Text1->text(), QString());
  EXPECT_EQ(f.Slider1->value(), 100);
  EXPECT_EQ(f.Frame2->title(), QStringLiteral("Output JPG image quality: 100%"));
  EXPECT_TRUE(prompts.records.empty());
}

TEST_F(StartUpTest, BadOptionKeepsItsPreviousState) {
  // "maybe" is not a boolean, so the restore fails and Option1 stays on with Frame1 enabled.
  Store("Option1", "maybe");
  Form1& f = Load();
  const auto reports = prompts.ErrorReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text,
            ErrorReportText(QStringLiteral("Type mismatch"), labels::kFormLoad, 138));
  EXPECT_TRUE(f.Option1->isChecked());
  EXPECT_TRUE(f.Frame1->isEnabled());
}

TEST_F(StartUpTest, UserChangesAreStoredAtOnce) {
  Form1& f = Load();
  f.Text1->clear();
  EXPECT_EQ(Stored("Text1"), QString());
  f.Text1->setText(QStringLiteral("/tmp/out/"));
  EXPECT_EQ(Stored("Text1"), QStringLiteral("/tmp/out/"));
  f.Slider1->setValue(42);
  EXPECT_EQ(Stored("Slider1"), QStringLiteral("42"));
  EXPECT_EQ(f.Frame2->title(), QStringLiteral("Output JPG image quality: 42%"));
  f.Option2->click();
  EXPECT_TRUE(f.Option2->isChecked());
  EXPECT_FALSE(f.Option1->isChecked());
  EXPECT_FALSE(f.Frame1->isEnabled());
  EXPECT_EQ(Stored("Option1"), QStringLiteral("False"));
  EXPECT_EQ(Stored("Option2"), QStringLiteral("True"));
  // Clicking the option that is on leaves it on.
  f.Option2->click();
  EXPECT_TRUE(f.Option2->isChecked());
  EXPECT_EQ(f.Text1->text(), QStringLiteral("/tmp/out/"));
}

TEST_F(StartUpTest, ClosingEndsTheProgram) {
  Form1& f = Load();
  f.show();
  f.close();
  // Closing the shown window must reach the program's end exactly once.
  EXPECT_EQ(end_program_calls, 1);
}

}  // namespace
}  // namespace halcyra::test
