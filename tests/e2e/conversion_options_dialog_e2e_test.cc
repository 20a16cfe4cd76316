// The Options dialog of the window: what it stores, and runs through the window that use it.
#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>

#include "conversion_job_fixture.h"
#include "filelist/drag_and_drop.h"

namespace halcyra::test {
namespace {

// Adds helpers for driving the modal Options dialog.
class OptionsDialogTest : public ConversionJobE2ETest {
 protected:
  // Clicks Options..., lets `use` see and change the dialog, then presses `button` in it.
  void InDialog(const std::function<void(QDialog&)>& use, QDialogButtonBox::StandardButton button) {
    bool seen = false;
    // The timer fires inside the dialog's own event loop, which click() below enters, so the
    // lambda runs before click() returns and the captured locals stay alive.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen = true;
      use(*dialog);
      // Takes the first button box in the dialog; pressing the button closes it and lets click()
      // return.
      dialog->findChild<QDialogButtonBox*>()->button(button)->click();
    });
    form->PushButton8->click();
    // False when no modal dialog came up, or when the assertion inside the lambda returned early.
    EXPECT_TRUE(seen);
  }
  // Joins body and summary so that a phrase can be found in either.
  static QString Words(const PromptRecord& box) {
    return box.text + QLatin1Char('\n') + box.summary;
  }
};

TEST_F(OptionsDialogTest, ChosenOptionsAreRememberedAndUsedByTheNextRuns) {
  // What a first start shows: the window's usual behaviour.
  InDialog(
      [](QDialog& dialog) {
        EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("KeepSubFolders"))->isChecked());
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("ExistingJpeg"))->currentData(),
                  QStringLiteral("replace"));
        EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("MaxToolRuns"))->value(), 0);
      },
      QDialogButtonBox::Cancel);
  // Cancel stores nothing, so the key is still absent.
  EXPECT_EQ(Stored("KeepSubFolders"), QStringLiteral("<missing>"));

  InDialog(
      [](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("KeepSubFolders"))->setChecked(true);
        auto* existing = dialog.findChild<QComboBox*>(QStringLiteral("ExistingJpeg"));
        existing->setCurrentIndex(existing->findData(QStringLiteral("skip")));
        dialog.findChild<QSpinBox*>(QStringLiteral("MaxToolRuns"))->setValue(1);
      },
      QDialogButtonBox::Ok);
  // Booleans are stored as "True"/"False" and numbers as decimal text.
  EXPECT_EQ(Stored("KeepSubFolders"), QStringLiteral("True"));
  EXPECT_EQ(Stored("ExistingJpeg"), QStringLiteral("skip"));
  EXPECT_EQ(Stored("MaxToolRuns"), QStringLiteral("1"));

  // A dropped tree keeps its folders under the output folder.
  const QString tree = inputs + QStringLiteral("/2024");
  ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/01")));
  ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/02")));
  WriteTiff(tree + QStringLiteral("/01/scan.tif"), {{FixturePage::kRgb, 21, 10}});
  WriteTiff(tree + QStringLiteral("/02/scan.tif"), {{FixturePage::kRgb, 22, 10}});
  // Dropping the folder adds both scan.tif files; with KeepSubFolders on they land in 01/ and 02/
  // instead of clashing as one scan.jpg.
  AddDroppedPaths(*form, {tree});
  Run();
  ASSERT_EQ(prompts.Of(PromptRecord::kMessage).size(), 1u);
  EXPECT_TRUE(prompts.Of(PromptRecord::kMessage)[0].text.startsWith(QStringLiteral("Done.")));
  // Only the two subfolders, with no flattened scan.jpg beside them.
  EXPECT_EQ(Entries(out), QStringList({QStringLiteral("01"), QStringLiteral("02")}));
  EXPECT_EQ(DecodeJpeg(out + QStringLiteral("/01/scan.jpg")).width(), 21);
  EXPECT_EQ(DecodeJpeg(out + QStringLiteral("/02/scan.jpg")).width(), 22);
  // Kept to show that the next run leaves this file unchanged.
  const QByteArray first = ReadAll(out + QStringLiteral("/01/scan.jpg"));

  // The second run skips both: nothing written, and the box says so.
  form->Slider1->setValue(20);
  // With ExistingJpeg set to skip, both pages find their JPEGs already there.
  Run();
  ASSERT_EQ(prompts.Of(PromptRecord::kMessage).size(), 2u);
  EXPECT_TRUE(Words(prompts.Of(PromptRecord::kMessage)[1])
                  .contains(QStringLiteral("2 skipped: their JPEGs exist.")))
      << Words(prompts.Of(PromptRecord::kMessage)[1]).toStdString();
  EXPECT_EQ(ReadAll(out + QStringLiteral("/01/scan.jpg")), first);
  // The skipped page leaves no temporary or extra file behind.
  EXPECT_EQ(Entries(out + QStringLiteral("/01")), QStringList{QStringLiteral("scan.jpg")});

  // Opened again, the dialog shows what was chosen.
  InDialog(
      [](QDialog& dialog) {
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("KeepSubFolders"))->isChecked());
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("ExistingJpeg"))->currentData(),
                  QStringLiteral("skip"));
        EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("MaxToolRuns"))->value(), 1);
      },
      QDialogButtonBox::Cancel);
  // The window is back at rest: bar at 0 with its idle text, default pointer, no run flagged.
  ExpectIdleAfterRun();
}

TEST_F(OptionsDialogTest, SizeEncodingAndDateChoicesAreStoredAndShapeTheJpegs) {
  InDialog(
      [&](QDialog& dialog) {
        // The window's own font, not the desktop's.
        EXPECT_EQ(dialog.font(), form->font());
        // Defaults on a first start: no resize, no enlarging, 4:2:0, baseline, no size cap, file
        // date not kept.
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("Resize"))->currentIndex(), 0);
        EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("Enlarge"))->isChecked());
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("Subsampling"))->currentData(),
                  QStringLiteral("420"));
        EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("Progressive"))->isChecked());
        EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("MaxSizeKB"))->value(), 0);
        EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("KeepDate"))->isChecked());

        // 150 % only enlarges: OK refuses it until enlarging is allowed.
        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // Index 3 is the mode read from ResizePercent; 150 % of any page is larger than the page.
        dialog.findChild<QComboBox*>(QStringLiteral("Resize"))->setCurrentIndex(3);
        dialog.findChild<QSpinBox*>(QStringLiteral("ResizePercent"))->setValue(150);
        // OK stays disabled and ResizeRefused shows while the choice could only enlarge.
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("ResizeRefused"))->isHidden());
        dialog.findChild<QCheckBox*>(QStringLiteral("Enlarge"))->setChecked(true);
        EXPECT_TRUE(ok->isEnabled());
        dialog.findChild<QCheckBox*>(QStringLiteral("Enlarge"))->setChecked(false);
        EXPECT_FALSE(ok->isEnabled());

        // Index 1 reads ResizeLongest, and 20 is what gets stored under "Resize".
        dialog.findChild<QComboBox*>(QStringLiteral("Resize"))->setCurrentIndex(1);
        EXPECT_TRUE(ok->isEnabled());
        dialog.findChild<QSpinBox*>(QStringLiteral("ResizeLongest"))->setValue(20);
        auto* subsampling = dialog.findChild<QComboBox*>(QStringLiteral("Subsampling"));
        subsampling->setCurrentIndex(subsampling->findData(QStringLiteral("444")));
        dialog.findChild<QCheckBox*>(QStringLiteral("Progressive"))->setChecked(true);
        dialog.findChild<QSpinBox*>(QStringLiteral("MaxSizeKB"))->setValue(50);
        dialog.findChild<QCheckBox*>(QStringLiteral("KeepDate"))->setChecked(true);
      },
      QDialogButtonBox::Ok);
  EXPECT_EQ(Stored("Resize"), QStringLiteral("20"));
  EXPECT_EQ(Stored("Enlarge"), QStringLiteral("False"));
  EXPECT_EQ(Stored("Subsampling"), QStringLiteral("444"));
  EXPECT_EQ(Stored("Progressive"), QStringLiteral("True"));
  EXPECT_EQ(Stored("MaxSizeKB"), QStringLiteral("50"));
  EXPECT_EQ(Stored("KeepDate"), QStringLiteral("True"));

  const QString input = Input(QStringLiteral("scan.tif"), {{FixturePage::kRgb, 40, 30}});
  // The first entry is the access time and the second the modification time; KeepDate must carry
  // 981173106 over to the JPEG.
  const struct timespec times[2] = {{1000000000, 0}, {981173106, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(input).constData(), times, 0), 0);
  Run();
  const QString jpeg = out + QStringLiteral("/scan.jpg");
  const QImage picture = DecodeJpeg(jpeg);
  // 40×30 with its longest side set to 20 keeps the 4:3 ratio, giving 20×15.
  EXPECT_EQ(picture.width(), 20);
  EXPECT_EQ(picture.height(), 15);
  // MaxSizeKB 50 caps the file at 50 × 1024 = 51200 bytes.
  EXPECT_LE(QFileInfo(jpeg).size(), 50 * 1024);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(jpeg).constData(), &st), 0);
  // The JPEG's modification time equals the input's, not the time of the run.
  EXPECT_EQ(st.st_mtim.tv_sec, 981173106);
  QProcess exiftool;
  exiftool.start(QStringLiteral("exiftool"),
                 {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-YCbCrSubSampling"),
                  QStringLiteral("-EncodingProcess"), jpeg});
  ASSERT_TRUE(exiftool.waitForFinished(60000));
  const QJsonObject tags =
      QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array()[0].toObject();
  // With -n, 4:4:4 subsampling reads as "1 1".
  EXPECT_EQ(tags[QStringLiteral("YCbCrSubSampling")].toString(), QStringLiteral("1 1"));
  EXPECT_EQ(tags[QStringLiteral("EncodingProcess")].toInt(), 2);  // progressive

  // Opened again, the dialog shows what was chosen.
  InDialog(
      [](QDialog& dialog) {
        // Reopening reads the stored choices back into the dialog.
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("Resize"))->currentIndex(), 1);
        EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("ResizeLongest"))->value(), 20);
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("Subsampling"))->currentData(),
                  QStringLiteral("444"));
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("Progressive"))->isChecked());
        EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("MaxSizeKB"))->value(), 50);
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("KeepDate"))->isChecked());
      },
      QDialogButtonBox::Cancel);
  // The window is back at rest after the run and the two dialogs.
  ExpectIdleAfterRun();
}

}  // namespace
}  // namespace halcyra::test
