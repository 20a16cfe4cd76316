// The output options on a real window: option buttons, the custom folder and its "..." button,
// and the quality slider; every change is stored at once.
#include <gtest/gtest.h>

#include <QTest>

#include "support/form_fixture.h"

namespace halcyra::test {
namespace {

class ConversionOptionsTest : public FormFixture {
 protected:
  void SetUp() override { Load(); }
};

TEST_F(ConversionOptionsTest, FolderButtonPutsTheChosenFolderWithASeparatorIntoText1) {
  Store(QStringLiteral("LastFolderDot"), QStringLiteral("/remembered"));
  // Reload so the remembered folder is read from the store as the handler does.
  Load();
  prompts.folders = {QStringLiteral("/data/photos")};
  form->PushButton6->click();
  ASSERT_EQ(prompts.Of(PromptRecord::kFolder).size(), 1u);
  EXPECT_EQ(prompts.Of(PromptRecord::kFolder)[0].title, QStringLiteral("Please select folder:"));
  EXPECT_EQ(prompts.Of(PromptRecord::kFolder)[0].default_text, QStringLiteral("/remembered"));
  EXPECT_EQ(form->Text1->text(), QStringLiteral("/data/photos/"));
  EXPECT_EQ(Stored(QStringLiteral("Text1")), QStringLiteral("/data/photos/"));
  EXPECT_EQ(Stored(QStringLiteral("LastFolderDot")), QStringLiteral("/data/photos"));

  // The root keeps its one separator; the next browse starts at the last choice.
  prompts.folders = {QStringLiteral("/")};
  form->PushButton6->click();
  EXPECT_EQ(prompts.Of(PromptRecord::kFolder)[1].default_text, QStringLiteral("/data/photos"));
  EXPECT_EQ(form->Text1->text(), QStringLiteral("/"));
  EXPECT_EQ(Stored(QStringLiteral("LastFolderDot")), QStringLiteral("/"));
  EXPECT_TRUE(prompts.ErrorReports().empty());
}

TEST_F(ConversionOptionsTest, CancellingTheFolderButtonChangesNothing) {
  form->Text1->setText(QStringLiteral("/kept/"));
  form->PushButton6->click();  // no folder queued: the picker is cancelled
  // The button opened the picker, and its cancel changed nothing.
  ASSERT_EQ(prompts.Of(PromptRecord::kFolder).size(), 1u);
  EXPECT_EQ(form->Text1->text(), QStringLiteral("/kept/"));
  EXPECT_EQ(Stored(QStringLiteral("Text1")), QStringLiteral("/kept/"));
  EXPECT_EQ(Stored(QStringLiteral("LastFolderDot")), QStringLiteral("<missing>"));
  EXPECT_TRUE(prompts.ErrorReports().empty());
}

TEST_F(ConversionOptionsTest, OptionButtonsAreExclusiveStoredAndSteerTheCustomFolder) {
  form->Option1->setChecked(true);
  form->Text1->setText(QStringLiteral("/out/"));
  form->show();
  QTest::mouseClick(form->Option2, Qt::LeftButton);
  EXPECT_TRUE(form->Option2->isChecked());
  EXPECT_FALSE(form->Option1->isChecked());
  EXPECT_EQ(Stored(QStringLiteral("Option1")), QStringLiteral("False"));
  EXPECT_EQ(Stored(QStringLiteral("Option2")), QStringLiteral("True"));
  EXPECT_FALSE(form->Text1->isEnabled());
  EXPECT_FALSE(form->PushButton6->isEnabled());
  EXPECT_EQ(form->Text1->text(), QStringLiteral("/out/"));

  QTest::mouseClick(form->Option1, Qt::LeftButton);
  EXPECT_TRUE(form->Option1->isChecked());
  EXPECT_FALSE(form->Option2->isChecked());
  EXPECT_EQ(Stored(QStringLiteral("Option1")), QStringLiteral("True"));
  EXPECT_EQ(Stored(QStringLiteral("Option2")), QStringLiteral("False"));
  EXPECT_TRUE(form->Text1->isEnabled());
  EXPECT_TRUE(form->PushButton6->isEnabled());
}

TEST_F(ConversionOptionsTest, SliderSetsTheCaptionAndStoresTheQuality) {
  for (int value : {1, 42, 100}) {
    form->Slider1->setValue(value);
    EXPECT_EQ(form->Frame2->title(), QStringLiteral("Output JPG image quality: %1%").arg(value));
    EXPECT_EQ(Stored(QStringLiteral("Slider1")), QString::number(value));
  }
}

TEST_F(ConversionOptionsTest, TypedFolderIsStoredAtOnce) {
  form->show();
  form->Text1->clear();
  QTest::keyClicks(form->Text1, QStringLiteral("/typed"));
  EXPECT_EQ(Stored(QStringLiteral("Text1")), QStringLiteral("/typed"));
}

}  // namespace
}  // namespace halcyra::test
