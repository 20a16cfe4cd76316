// The Start Converting job on a real window, with the real tools on files made here.
#include <algorithm>

#include "conversion_job_fixture.h"

namespace halcyra::test {
namespace {

// Four inputs hold six pages of three kinds; only multi.tif has more than one page, and its first
// page keeps the plain name while later pages get _p2 and _p3.
TEST_F(ConversionJobE2ETest, CustomFolderGetsOneJpegPerPage) {
  Input(QStringLiteral("scan.tif"), {{FixturePage::kRgb, 40, 30}});
  Input(
      QStringLiteral("multi.tif"),
      {{FixturePage::kRgb, 20, 10}, {FixturePage::kGray, 30, 20}, {FixturePage::kBilevel, 64, 16}});
  Input(QStringLiteral("gray.tif"), {{FixturePage::kGray, 33, 17}});
  Input(QStringLiteral("bw.tif"), {{FixturePage::kBilevel, 50, 21}});
  // Each message prompt snapshots the bar's text, its value and the window's mouse pointer into
  // seen.
  prompts.on_message = [this](const PromptRecord&) {
    seen.insert({QStringLiteral("box: ") + form->ProgressBar1->Text(), form->ProgressBar1->Value(),
                 form->MousePointer()});
  };
  Run();

  // The box holds only "Done." when no input failed.
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ExpectJpeg(out + QStringLiteral("/scan.jpg"), 40, 30);
  ExpectJpeg(out + QStringLiteral("/multi.jpg"), 20, 10);
  // The fourth argument is true exactly for the pages written as gray or bilevel.
  ExpectJpeg(out + QStringLiteral("/multi_p2.jpg"), 30, 20, true);
  ExpectJpeg(out + QStringLiteral("/multi_p3.jpg"), 64, 16, true);
  ExpectJpeg(out + QStringLiteral("/gray.jpg"), 33, 17, true);
  ExpectJpeg(out + QStringLiteral("/bw.jpg"), 50, 21, true);
  // Six pages give six JPEGs, and nothing else lands in the output folder.
  EXPECT_EQ(Entries(out).size(), 6);
  // The inputs stay on disk and on the list after the run.
  EXPECT_EQ(Entries(inputs).size(), 4);
  EXPECT_EQ(RowCount(*form->ListView1), 4);
  // Tools, scripts, marker, staged copies and pages are all gone from TEMP.
  EXPECT_EQ(Entries(temp), QStringList());
  ExpectIdleAfterRun();
  // The idle bar, with its own label, value 0 and the default pointer, shows up once among the
  // snapshots.
  EXPECT_EQ(seen.count({QStringLiteral("box: Progress Bar"), 0, kDefaultPointer}), 1u);
  // Each input's name, last page and place in the bar (a guess of the time left may follow), its
  // share as the value, and the hourglass, while it ran.
  const std::vector<std::pair<QString, double>> ends = {
      {QStringLiteral("scan.tif: page 1 of 1 (file 1 of 4)"), 25.0},
      {QStringLiteral("multi.tif: page 3 of 3 (file 2 of 4)"), 50.0},
      {QStringLiteral("gray.tif: page 1 of 1 (file 3 of 4)"), 75.0},
      {QStringLiteral("bw.tif: page 1 of 1 (file 4 of 4)"), 100.0}};
  // The value is per file, not per page: with four files, file k ends at k*25, so multi.tif shows
  // 50.0 on its page 3 of 3.
  for (const auto& [text, value] : ends) {
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [&](const Seen& s) {
                              return s.text.startsWith(text) && s.value == value &&
                                     s.pointer == kHourglass;
                            }),
              1)
        << text.toStdString();
  }
}

// With Option2 on, each JPEG is written beside its input. The names hold spaces, quotes, shell
// substitution text, a leading dash, non-ASCII letters, an inner dot and no suffix.
TEST_F(ConversionJobE2ETest, ResultsBesideInputsWhateverTheirNames) {
  form->Option2->setChecked(true);
  const QStringList names = {
      QStringLiteral("my scan.tif"),
      QStringLiteral("it's \"quoted\".tif"),
      QStringLiteral("$(touch PWNED)'; rm -rf x; '.tif"),
      QStringLiteral("`touch PWNED2`.tif"),
      QStringLiteral("-x.tif"),
      QStringLiteral("Ærøskøbing ñ 東京.tif"),
      QStringLiteral("my.scan.tif"),
      QStringLiteral("noext"),
  };
  for (const QString& name : names) Input(name, {{FixturePage::kRgb, 24, 12}});
  // Folders named x in TEMP and in the inputs folder would be removed if the "rm -rf x" in a name
  // ever ran.
  QDir().mkpath(temp + QStringLiteral("/x"));
  QDir().mkpath(inputs + QStringLiteral("/x"));
  Run();

  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  // Only the last suffix is replaced ("my.scan.tif" gives "my.scan.jpg"), and a name with no
  // suffix gets ".jpg" added.
  const QStringList outputs = {
      QStringLiteral("my scan.jpg"),
      QStringLiteral("it's \"quoted\".jpg"),
      QStringLiteral("$(touch PWNED)'; rm -rf x; '.jpg"),
      QStringLiteral("`touch PWNED2`.jpg"),
      QStringLiteral("-x.jpg"),
      QStringLiteral("Ærøskøbing ñ 東京.jpg"),
      QStringLiteral("my.scan.jpg"),
      QStringLiteral("noext.jpg"),
  };
  for (const QString& name : outputs) ExpectJpeg(inputs + QLatin1Char('/') + name, 24, 12);
  // The custom folder stays empty when results go beside the inputs.
  EXPECT_EQ(Entries(out), QStringList());
  // Nothing in a name ran: no PWNED files anywhere, the folders named x are still there.
  for (const QString& folder : {temp, temp_dir_.path(), inputs, QDir::currentPath(), home.path()}) {
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/PWNED"))) << folder.toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/PWNED2"))) << folder.toStdString();
  }
  EXPECT_TRUE(QFileInfo(temp + QStringLiteral("/x")).isDir());
  EXPECT_TRUE(QFileInfo(inputs + QStringLiteral("/x")).isDir());
  // Only the x folder is left in TEMP, so the job's own folder was removed.
  EXPECT_EQ(Entries(temp), QStringList{QStringLiteral("x")});
}

TEST_F(ConversionJobE2ETest, InputsInsideTempAreNeverTouched) {
  form->Option2->setChecked(true);
  // One looks exactly like the splitter's first page file.
  WriteTiff(
      temp + QStringLiteral("/quenfieldaaa.tif"),
      {{FixturePage::kRgb, 20, 10}, {FixturePage::kGray, 22, 11}, {FixturePage::kRgb, 24, 12}});
  WriteTiff(temp + QStringLiteral("/scan.tif"), {{FixturePage::kRgb, 30, 15}});
  WriteTiff(temp + QStringLiteral("/staged.tif"), {{FixturePage::kGray, 18, 9}});
  // The bytes are kept so the run can be shown to leave this input unchanged, even though its name
  // matches the splitter's page files in the same folder.
  QFile quenfield(temp + QStringLiteral("/quenfieldaaa.tif"));
  ASSERT_TRUE(quenfield.open(QIODevice::ReadOnly));
  const QByteArray original = quenfield.readAll();
  quenfield.close();
  // The rows are added straight to the list so the files stay inside TEMP.
  for (const char* name : {"quenfieldaaa.tif", "scan.tif", "staged.tif"}) {
    AppendRow(*form->ListView1, temp + QLatin1Char('/') + QLatin1String(name));
  }
  Run();

  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ASSERT_TRUE(quenfield.open(QIODevice::ReadOnly));
  EXPECT_EQ(quenfield.readAll(), original);
  // The three pages give three JPEGs beside the input, in TEMP itself.
  ExpectJpeg(temp + QStringLiteral("/quenfieldaaa.jpg"), 20, 10);
  ExpectJpeg(temp + QStringLiteral("/quenfieldaaa_p2.jpg"), 22, 11, true);
  ExpectJpeg(temp + QStringLiteral("/quenfieldaaa_p3.jpg"), 24, 12);
  ExpectJpeg(temp + QStringLiteral("/scan.jpg"), 30, 15);
  ExpectJpeg(temp + QStringLiteral("/staged.jpg"), 18, 9, true);
  // Sorting makes the comparison independent of the order Entries returns.
  QStringList left = Entries(temp);
  left.sort();
  EXPECT_EQ(left, (QStringList{
                      QStringLiteral("quenfieldaaa.jpg"), QStringLiteral("quenfieldaaa.tif"),
                      QStringLiteral("quenfieldaaa_p2.jpg"), QStringLiteral("quenfieldaaa_p3.jpg"),
                      QStringLiteral("scan.jpg"), QStringLiteral("scan.tif"),
                      QStringLiteral("staged.jpg"), QStringLiteral("staged.tif")}));
}

TEST_F(ConversionJobE2ETest, UnreadableInputIsNamedInTheFinalBox) {
  Input(QStringLiteral("good.tif"), {{FixturePage::kRgb, 16, 8}});
  const QString fake = inputs + QStringLiteral("/fake.tif");
  // JPEG content under a .tif name, so the error comes from what the file holds.
  WriteJpeg(fake, 10, 10);
  AppendRow(*form->ListView1, fake);
  Run();

  const std::vector<QString> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  // The count is of inputs, and each failed input is listed with its reason.
  EXPECT_EQ(messages[0], QStringLiteral("Done.\n\n1 of 2 files could not be converted:\n"
                                        "fake.tif: not a TIFF file: it is a JPEG image"));
  ExpectJpeg(out + QStringLiteral("/good.jpg"), 16, 8);
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("/fake.jpg")));
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ConversionJobE2ETest, MissingOutputFolderStopsAtOnce) {
  Input(QStringLiteral("scan.tif"));
  // The loop tries a folder that does not exist, given with a trailing slash, and then an empty
  // folder text.
  for (const QString& folder : {out + QStringLiteral("/not there/"), QString()}) {
    prompts.records.clear();
    form->Text1->setText(folder);
    Run();
    EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral(
                              "Folder does not exist. Please select another folder.")});
    EXPECT_EQ(Entries(temp), QStringList());
    EXPECT_EQ(form->MousePointer(), kDefaultPointer);
    EXPECT_FALSE(form->ConversionRunning);
    // This makes the second pass, the empty text, run with results beside the inputs and still be
    // refused.
    form->Option2->setChecked(true);  // the folder is checked whichever option is on
  }
  // Neither pass wrote anything.
  EXPECT_EQ(Entries(out), QStringList());
}

TEST_F(ConversionJobE2ETest, EmptyListSaysSo) {
  // The list is empty, so nothing is staged and the job is not left running.
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("No files added.")});
  EXPECT_EQ(Entries(temp), QStringList());
  EXPECT_FALSE(form->ConversionRunning);
}

TEST_F(ConversionJobE2ETest, SecondClickDuringARunStopsIt) {
  Input(QStringLiteral("a.tif"), {{FixturePage::kRgb, 12, 6}});
  Input(QStringLiteral("b.tif"), {{FixturePage::kRgb, 14, 7}});
  int clicks = 0;
  during_run = [&] {
    // during_run is called repeatedly while Run waits; the counter makes exactly one click, and
    // only while a job is running.
    if (form->ConversionRunning && clicks == 0) {
      ++clicks;
      form->PushButton2->click();
    }
  };
  Run();
  EXPECT_EQ(clicks, 1);
  // No second job began: one box, the stopped run's; whatever was delivered is whole.
  ASSERT_EQ(Messages().size(), 1u);
  // Only the opening word is fixed, because how far the job got before stopping varies.
  EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("Stopped"))) << Messages()[0].toStdString();
  // A stopped run may have delivered any of the outputs; each one present must be a complete JPEG
  // of the right size.
  for (const QString& name : Entries(out)) {
    EXPECT_TRUE(name == QLatin1String("a.jpg") || name == QLatin1String("b.jpg"))
        << name.toStdString();
  }
  if (QFile::exists(out + QStringLiteral("/a.jpg")))
    ExpectJpeg(out + QStringLiteral("/a.jpg"), 12, 6);
  if (QFile::exists(out + QStringLiteral("/b.jpg")))
    ExpectJpeg(out + QStringLiteral("/b.jpg"), 14, 7);
  // TEMP is emptied even when the run is stopped.
  EXPECT_EQ(Entries(temp), QStringList());
  ExpectIdleAfterRun();
}

TEST_F(ConversionJobE2ETest, NeitherOptionOnUsesTheCustomFolder) {
  // Neither option is checked now, and the job falls back to the custom folder.
  form->Option1->setChecked(false);
  ASSERT_FALSE(form->Option2->isChecked());
  Input(QStringLiteral("scan.tif"), {{FixturePage::kRgb, 12, 6}});
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ExpectJpeg(out + QStringLiteral("/scan.jpg"), 12, 6);
}

TEST_F(ConversionJobE2ETest, ExistingOutputIsReplacedWhole) {
  Input(QStringLiteral("scan.tif"), {{FixturePage::kRgb, 12, 6}});
  QFile old(out + QStringLiteral("/scan.jpg"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("not a picture");
  old.close();
  Run();
  ExpectJpeg(out + QStringLiteral("/scan.jpg"), 12, 6);
  // The old file is replaced, and no spare or temporary file is left beside it.
  EXPECT_EQ(Entries(out), QStringList{QStringLiteral("scan.jpg")});
}

TEST_F(ConversionJobE2ETest, ProgramPlantedInTempUnderAToolNameNeverRuns) {
  // An executable named like the splitter, placed directly in TEMP; had it run, it would create
  // PLANTED_RAN there.
  const QString planted = temp + QStringLiteral("/tiffsplit");
  QFile file(planted);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\ntouch \"$TEMP/PLANTED_RAN\"\n");
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  Input(QStringLiteral("scan.tif"), {{FixturePage::kRgb, 12, 6}});
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  EXPECT_FALSE(QFile::exists(temp + QStringLiteral("/PLANTED_RAN")));
  ExpectJpeg(out + QStringLiteral("/scan.jpg"), 12, 6);
  // The job used and removed its own folder; what was in TEMP before is not the job's.
  EXPECT_EQ(Entries(temp), QStringList{QStringLiteral("tiffsplit")});
}

// The real converter behind a wrapper that refuses one page file.
std::function<QByteArray(const QString&)> ConverterRefusing(const QString& page) {
  // The real converter's path is built from the HALCYRA_BUILD_DIR environment variable.
  const QByteArray real = qgetenv("HALCYRA_BUILD_DIR") + "/tools/page_converter/nconvert";
  // The fifth argument is the page file: a name ending in the given page makes the wrapper print
  // an nconvert-style error and exit 1, and any other page runs the real converter with all its
  // arguments.
  const QByteArray wrapper =
      ServingScript("case \"$5\" in */" + page.toUtf8() +
                    ") echo \"nconvert: $5: cannot read this page\" >&2; exit 1;; esac\n"
                    "exec '" +
                    real + "' \"$@\"\n");
  // Every other tool loads unchanged.
  return
      [wrapper](const QString& tool) { return tool == kNconvertTool ? wrapper : LoadTool(tool); };
}

TEST_F(ConversionJobE2ETest, FailedPageOfSeveralIsNamedAndNotReplacedByAnotherPage) {
  // The middle page of three is refused.
  ConversionJob::Of(*form).load_tool = ConverterRefusing(QStringLiteral("quenfield2.tif"));
  Input(QStringLiteral("multi.tif"),
        {{FixturePage::kRgb, 20, 10}, {FixturePage::kRgb, 30, 20}, {FixturePage::kRgb, 40, 30}});
  Run();
  EXPECT_EQ(Messages(),
            std::vector<QString>{QStringLiteral("Done.\n\n1 of 1 file could not be converted:\n"
                                                "multi.tif: page 2: cannot read this page")});
  ExpectJpeg(out + QStringLiteral("/multi.jpg"), 20, 10);
  // Page 3 keeps its _p3 name instead of moving into the failed page's slot.
  ExpectJpeg(out + QStringLiteral("/multi_p3.jpg"), 40, 30);
  EXPECT_EQ(Entries(out).size(), 2);
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ConversionJobE2ETest, SinglePageThatGivesNoJpegIsRetriedWhole) {
  // A positioned single page goes through the splitter, and its page file is refused; the job then
  // converts the input whole, so the run still ends with "Done.".
  ConversionJob::Of(*form).load_tool = ConverterRefusing(QStringLiteral("quenfield1.tif"));
  Input(QStringLiteral("scan.tif"), {{FixturePage::kRgb, 26, 13, true}});
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ExpectJpeg(out + QStringLiteral("/scan.jpg"), 26, 13);
  EXPECT_EQ(Entries(out).size(), 1);
}

TEST_F(ConversionJobE2ETest, PlainPageThatGivesNoJpegWholeTakesTheWayThroughItsPageFile) {
  // Converted without a split first; that fails, so the page file is converted after all.
  ConversionJob::Of(*form).load_tool = ConverterRefusing(QStringLiteral("staged.tif"));
  // An unpositioned gray page, converted first from its staged copy.
  Input(QStringLiteral("scan.tif"), {{FixturePage::kGray, 26, 13}});
  Run();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ExpectJpeg(out + QStringLiteral("/scan.jpg"), 26, 13, true);
  EXPECT_EQ(Entries(out).size(), 1);
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ConversionJobE2ETest, ToolThatCannotBeStartedIsReportedAndTheJobGoesOn) {
  // The splitter script names an interpreter that does not exist, so it fails to start rather than
  // failing while it runs.
  ConversionJob::Of(*form).load_tool = [](const QString& tool) {
    return tool == kTiffsplitTool ? QByteArray("#!/no/such/interpreter\n") : LoadTool(tool);
  };
  // Both inputs are positioned, so each one needs the splitter and each gets its own error report.
  Input(QStringLiteral("scan.tif"), {{FixturePage::kRgb, 40, 30, true}});
  Input(QStringLiteral("other.tif"), {{FixturePage::kRgb, 40, 30, true}});
  Run();

  const std::vector<PromptRecord> errors = prompts.ErrorReports();
  ASSERT_EQ(errors.size(), 2u);
  for (const PromptRecord& error : errors) {
    // The system's own words follow.
    const QString description = error.text.section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_TRUE(description.startsWith(QStringLiteral("tiffsplit could not be started: ")))
        << description.toStdString();
    EXPECT_EQ(error.text, ErrorReportText(description, labels::kPushButton2, 178));
  }
  const std::vector<QString> messages = Messages();
  // The final box comes last, after the two reports.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_TRUE(messages[2].startsWith(QStringLiteral(
      "Done.\n\n2 of 2 files could not be converted:\nscan.tif: tiffsplit could not be started")))
      << messages[2].toStdString();
  EXPECT_EQ(Entries(temp), QStringList());
  ExpectIdleAfterRun();
}

TEST_F(ConversionJobE2ETest, ToolRunningPastTheLimitIsKilledAndReported) {
  ConversionJob& job = ConversionJob::Of(*form);
  job.load_tool = [](const QString& tool) {
    // The converter never finishes by itself.
    return tool == kNconvertTool ? ServingScript("exec sleep 600") : LoadTool(tool);
  };
  // Long enough for the real splitter on a loaded machine.
  job.tool_time_limit = std::chrono::seconds(5);
  Input(QStringLiteral("scan.tif"));
  Run();

  const std::vector<PromptRecord> errors = prompts.ErrorReports();
  // A page that ran out of time is not retried as the whole input.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(
      errors[0].text,
      ErrorReportText(QStringLiteral("nconvert did not finish within 5000 ms and was stopped"),
                      labels::kPushButton2, 204));
  // The five-second limit is reported in milliseconds, as 5000 ms.
  EXPECT_EQ(Messages().back(),
            QStringLiteral("Done.\n\n1 of 1 file could not be converted:\nscan.tif: nconvert did "
                           "not finish within 5000 ms and was stopped"));
  // Nothing is delivered for a page that timed out.
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("/scan.jpg")));
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ConversionJobE2ETest, ClosingTheWindowStopsTheRunningTool) {
  ConversionJob::Of(*form).load_tool = [](const QString& tool) {
    return tool == kNconvertTool ? ServingScript("exec sleep 600") : LoadTool(tool);
  };
  Input(QStringLiteral("scan.tif"));
  Input(QStringLiteral("other.tif"));
  bool closed = false;
  during_run = [&] {
    // The window closes once the job folder holds a tool output file, that is, while a tool is
    // running.
    if (!closed && !JobFolders().isEmpty() &&
        !QDir(temp + QLatin1Char('/') + JobFolders().first())
             .entryList({kToolOutputPattern}, QDir::Files)
             .isEmpty()) {
      closed = true;
      form->close();
    }
  };
  Run();
  EXPECT_TRUE(closed);
  // Closing the window during a run ends the program exactly once.
  EXPECT_EQ(end_program_calls, 1);
  // The job ended with the window: no report, no final box, nothing more converted.
  EXPECT_EQ(Messages(), std::vector<QString>());
  EXPECT_EQ(Entries(out), QStringList());
  EXPECT_EQ(Entries(temp), QStringList());
  // The running flag is cleared even though the job ended with the window.
  EXPECT_FALSE(form->ConversionRunning);
}

}  // namespace
}  // namespace halcyra::test
