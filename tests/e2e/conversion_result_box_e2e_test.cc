// The final box of a run: what was done, where, and a way to open the folder of the results.
#include <QRegularExpression>

#include "conversion_job_fixture.h"

namespace halcyra::test {
namespace {

// One row of the table below; `name` becomes the suffix of the test's name, so it must hold only
// letters, digits and underscores.
struct ResultCase {
  const char* name;
  bool beside;       // results beside the originals rather than in the output folder
  bool open_folder;  // the user chooses Open Folder
};

class ResultBoxTest : public ConversionJobE2ETest,
                      public ::testing::WithParamInterface<ResultCase> {};

// Three rows go in: a.tif with two pages, b.tif with one, and a JPEG named photo.tif. So the box
// counts 3 files and 3 pages (2 + 1; the JPEG adds none), 2 converted, 1 failed, and 3 JPEG files
// written.
TEST_P(ResultBoxTest, SaysWhatWasDoneAndOpensTheFolderOfTheResults) {
  // Checking Option2 sends the results beside the originals, so they land in `inputs` instead of
  // `out`.
  if (GetParam().beside) form->Option2->setChecked(true);
  Input(QStringLiteral("a.tif"), {{FixturePage::kRgb, 20, 10}, {FixturePage::kGray, 30, 20}});
  Input(QStringLiteral("b.tif"), {{FixturePage::kRgb, 12, 6}});
  const QString fake = inputs + QStringLiteral("/photo.tif");
  WriteJpeg(fake, 8, 8);
  AppendRow(*form->ListView1, fake);
  // Queues the answer the result box will get, Open Folder or OK; the box takes it from `prompts`.
  prompts.open_folder.push_back(GetParam().open_folder);
  Run();

  const std::vector<PromptRecord> boxes = prompts.Of(PromptRecord::kMessage);
  ASSERT_EQ(boxes.size(), 1u);
  const PromptRecord& box = boxes[0];
  EXPECT_TRUE(box.result_box);
  // Only the start of the failure list is fixed; the reason given for photo.tif is checked in its
  // own test below.
  EXPECT_TRUE(
      box.text.startsWith(QStringLiteral("Done.\n\n1 of 3 files could not be converted:"
                                         "\nphoto.tif: ")))
      << box.text.toStdString();
  // Escaped before it goes into the pattern, because the folder path may hold characters that
  // regular expressions treat as special.
  const QString where =
      GetParam().beside ? QStringLiteral("beside the originals") : QStringLiteral("to ") + out;
  // The time taken varies from run to run, so it may be either "less than a second" or a whole
  // number of seconds.
  const QRegularExpression summary(
      QStringLiteral("^3 JPEG files were written %1\\.\n3 files, 3 pages, in "
                     "(less than a second|\\d+ s)\\.\n2 converted, 1 failed\\.$")
          .arg(QRegularExpression::escape(where)));
  EXPECT_TRUE(summary.match(box.summary).hasMatch()) << box.summary.toStdString();
  // As shown: "Done." first, then what was done, then what failed.
  EXPECT_EQ(ResultBoxText(box.text, box.summary),
            QStringLiteral("Done.\n") + box.summary + box.text.mid(5));

  // The `.jpg` filter matters when results sit beside the originals, as that folder also holds the
  // TIFF inputs.
  const QString folder = GetParam().beside ? inputs : out;
  EXPECT_EQ(
      Entries(folder).filter(QStringLiteral(".jpg")),
      QStringList({QStringLiteral("a.jpg"), QStringLiteral("a_p2.jpg"), QStringLiteral("b.jpg")}));
  // Exactly one folder is opened when asked for, and it is the folder the results went to;
  // otherwise nothing is opened.
  if (GetParam().open_folder) {
    EXPECT_EQ(shell.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
  } else {
    EXPECT_EQ(shell.opened, QList<QUrl>());
  }
  ExpectIdleAfterRun();
}

INSTANTIATE_TEST_SUITE_P(Table, ResultBoxTest,
                         ::testing::Values(ResultCase{"OutputFolderOpened", false, true},
                                           ResultCase{"BesideTheOriginalsOpened", true, true},
                                           ResultCase{"OkOnly", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no file manager to answer, Open Folder says so in a box that names the folder.
TEST_F(ConversionJobE2ETest, OpenFolderWithoutAFileManagerSaysSoAndNamesTheFolder) {
  Input(QStringLiteral("a.tif"), {{FixturePage::kRgb, 20, 10}});
  // The shell reports that nothing answered, so the job must say so itself after the result box.
  shell.answers = false;
  prompts.open_folder.push_back(true);
  Run();
  EXPECT_EQ(shell.opened, QList<QUrl>{QUrl::fromLocalFile(out)});
  const std::vector<PromptRecord> boxes = prompts.Of(PromptRecord::kMessage);
  // First comes the result box, then the box that reports the failed open.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0].result_box);
  EXPECT_EQ(boxes[1].text,
            QStringLiteral("No file manager could be started to open the folder:\n") + out);
  // A failed open leaves the delivered results in place.
  ExpectJpeg(out + QStringLiteral("/a.jpg"), 20, 10);
}

// After a run each row shows what became of its input, a mark and the words in its tooltip,
// until the list changes.
TEST_F(ConversionJobE2ETest, EachRowShowsItsOutcomeUntilTheListChanges) {
  const QString good = Input(QStringLiteral("a.tif"), {{FixturePage::kRgb, 20, 10}});
  const QString fake = inputs + QStringLiteral("/photo.tif");
  WriteJpeg(fake, 8, 8);
  AppendRow(*form->ListView1, fake);
  Run();
  QTreeWidgetItem* converted = form->ListView1->topLevelItem(0);
  QTreeWidgetItem* failed = form->ListView1->topLevelItem(1);
  // The tooltip is the row's path, a newline, then the outcome; a failure adds its reason.
  EXPECT_EQ(converted->data(0, Qt::ToolTipRole).toString(), good + QStringLiteral("\nconverted"));
  EXPECT_EQ(failed->data(0, Qt::ToolTipRole).toString(),
            fake + QStringLiteral("\nfailed: not a TIFF file: it is a JPEG image"));
  EXPECT_FALSE(converted->icon(0).isNull());
  EXPECT_FALSE(failed->icon(0).isNull());
  // Different cache keys show that the two outcomes use different marks.
  EXPECT_NE(converted->icon(0).cacheKey(), failed->icon(0).cacheKey());
  // The rows themselves stay as they were.
  EXPECT_EQ(Rows(), QStringList({good, fake}));

  // Appending a row counts as a change to the list, so each of the 3 rows loses its mark, and its
  // tooltip goes back to its bare text.
  AppendRow(*form->ListView1, good);
  for (int row = 0; row < 3; ++row) {
    QTreeWidgetItem* item = form->ListView1->topLevelItem(row);
    EXPECT_TRUE(item->icon(0).isNull()) << row;
    EXPECT_EQ(item->data(0, Qt::ToolTipRole).toString(), item->text(0)) << row;
  }
}

TEST_F(ConversionJobE2ETest, FilesThatAreNoTiffSayWhatTheyAreAndSharedNamesShowTheirFolder) {
  Input(QStringLiteral("good.tif"), {{FixturePage::kRgb, 16, 8}});
  const auto add = [this](const QString& name, const QByteArray& bytes) {
    const QString path = inputs + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    WriteAll(path, bytes);
    AppendRow(*form->ListView1, path);
  };
  const QString photo = inputs + QStringLiteral("/photo.tif");
  WriteJpeg(photo, 10, 10);
  AppendRow(*form->ListView1, photo);
  // The length is given because the PNG signature holds NUL bytes, which would otherwise end the
  // literal early.
  add(QStringLiteral("pic.tif"), QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
  // Text with no known signature gets no "it is" part.
  add(QStringLiteral("notes.tif"), "scanned on Monday\n");
  // An empty file gets "it is empty". Both files named scan.tif are reported by full path, since
  // their bare names alone would be ambiguous.
  add(QStringLiteral("x/scan.tif"), {});
  add(QStringLiteral("y/scan.tif"), "hello");
  Run();

  EXPECT_EQ(Messages(), std::vector<QString>{
                            QStringLiteral("Done.\n\n5 of 6 files could not be converted:\n"
                                           "photo.tif: not a TIFF file: it is a JPEG image\n"
                                           "pic.tif: not a TIFF file: it is a PNG image\n"
                                           "notes.tif: not a TIFF file\n") +
                            inputs + QStringLiteral("/x/scan.tif: not a TIFF file: it is empty\n") +
                            inputs + QStringLiteral("/y/scan.tif: not a TIFF file")});
  // Only the one real TIFF input yields a result.
  EXPECT_EQ(Entries(out), QStringList{QStringLiteral("good.jpg")});
}

}  // namespace
}  // namespace halcyra::test
