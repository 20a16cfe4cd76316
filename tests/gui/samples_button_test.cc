/*
 * Tests the sample-files button of Form1. Load scans the Samples folder under app_dir and stores
 * the paths it finds, scrambled, under the "Snapshot" setting; PushButton5 adds those stored paths
 * to ListView1 and then asks whether to open that folder. AddSample must run before Load so the
 * scan can see the file, and Questions picks that one question out of all recorded prompts. A test
 * that queues Answer::kYes expects shell to record the folder's URL; without it nothing is opened.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QUrl>

#include "filelist/file_list.h"
#include "filelist/sample_files.h"
#include "support/form_fixture.h"

namespace halcyra::test {
namespace {

const QString kQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

class SamplesTest : public FormFixture {
 protected:
  QString Samples() const { return app_dir + "/Samples/"; }
  // Creates the folder on demand, writes a four-byte TIFF start so the file is not empty, and
  // returns the full path in the form the list rows are compared against.
  QString AddSample(const QString& name) {
    QDir().mkpath(Samples());
    QFile file(Samples() + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("II*\0", 4);
    return Samples() + name;
  }
  std::vector<PromptRecord> Questions() const {
    std::vector<PromptRecord> result;
    for (const PromptRecord& r : prompts.Of(PromptRecord::kMessage)) {
      // Matching text, style and title together keeps error reports and any other message box out
      // of the count.
      if (r.text == kQuestion && r.style == 4 && r.title == QLatin1String("Halcyra")) {
        result.push_back(r);
      }
    }
    return result;
  }
};

TEST_F(SamplesTest, FirstStartStoresThreePathsJoinedByTwoBars) {
  const QSet<QString> samples = {AddSample("one.tif"), AddSample("two.tif"),
                                 AddSample("three.tiff")};
  Load();
  const QString stored = Stored("Snapshot");
  ASSERT_NE(stored, QStringLiteral("<missing>"));
  EXPECT_FALSE(stored.contains(QStringLiteral("one.tif")));
  // The raw value must not show a file name, so the list is only readable after unscrambling with
  // the same key the program uses.
  const QString list = UnscrambleText(stored, QStringLiteral("tamblore"));
  EXPECT_EQ(list.count(QLatin1Char('|')), 2) << list.toStdString();
  EXPECT_EQ(SetOf(list.split(QLatin1Char('|'))), samples) << list.toStdString();
  EXPECT_TRUE(prompts.ErrorReports().empty());
}

TEST_F(SamplesTest, LaterStartsKeepTheStoredList) {
  AddSample("one.tif");
  Load();
  const QString first = Stored("Snapshot");
  // Added after the first Load: the stored snapshot must not pick it up on the second start.
  AddSample("later.tif");
  Load();
  EXPECT_EQ(Stored("Snapshot"), first);
}

TEST_F(SamplesTest, ButtonAddsEachSampleOnceAndAlwaysAsks) {
  const QSet<QString> samples = {AddSample("a.tif"), AddSample("b.tif"), AddSample("c.tif")};
  Load();
  QTest::mouseClick(form->PushButton5, Qt::LeftButton);
  QTest::mouseClick(form->PushButton5, Qt::LeftButton);
  // Two clicks over three samples still give three rows, so a path already listed is not added
  // again.
  EXPECT_EQ(Rows().size(), 3) << Str(Rows());
  EXPECT_EQ(SetOf(Rows()), samples);
  EXPECT_EQ(Questions().size(), 2u);
  EXPECT_TRUE(shell.opened.isEmpty());  // the scripted answer was No
}

TEST_F(SamplesTest, DeletedSampleIsSkippedSilently) {
  const QString kept = AddSample("kept.tif");
  const QString gone = AddSample("gone.tif");
  Load();
  ASSERT_TRUE(QFile::remove(gone));
  PushButton5_Click(*form);
  EXPECT_EQ(Str(Rows()), Str({kept}));
  // The question is the only prompt, so the file removed after the snapshot raised no error box.
  EXPECT_EQ(prompts.records.size(), 1u);
}

TEST_F(SamplesTest, EmptySampleFolderStoresNothingAddsNothingButAsks) {
  QDir().mkpath(Samples());
  Load();
  EXPECT_EQ(Stored("Snapshot"), QString());
  PushButton5_Click(*form);
  EXPECT_EQ(RowCount(*form->ListView1), 0);
  EXPECT_EQ(Questions().size(), 1u);
}

TEST_F(SamplesTest, MissingSettingAddsNothing) {
  AddSample("a.tif");
  // With the wiring off no snapshot is stored, so the click has no paths to add but still asks.
  Load(/*wired=*/false);  // nothing stores the list
  PushButton5_Click(*form);
  EXPECT_EQ(RowCount(*form->ListView1), 0);
  EXPECT_EQ(Questions().size(), 1u);
  EXPECT_TRUE(prompts.ErrorReports().empty());
}

TEST_F(SamplesTest, YesOpensTheSampleFolder) {
  const QString sample = AddSample("a.tif");
  Load();
  prompts.answers.push_back(Answer::kYes);
  PushButton5_Click(*form);
  EXPECT_EQ(Str(Rows()), Str({sample}));
  ASSERT_EQ(shell.opened.size(), 1);
  EXPECT_EQ(shell.opened[0], QUrl::fromLocalFile(Samples()));
}

TEST_F(SamplesTest, ShippedSamplesAreOffered) {
  const QString source = qEnvironmentVariable("HALCYRA_SOURCE_DIR") + "/resources/Samples";
  QDir().mkpath(Samples());
  for (const QString& name : QDir(source).entryList(QDir::Files)) {
    ASSERT_TRUE(QFile::copy(source + "/" + name, Samples() + name));
  }
  Load();
  PushButton5_Click(*form);
  EXPECT_EQ(RowCount(*form->ListView1), 3) << Str(Rows());
}

}  // namespace
}  // namespace halcyra::test
