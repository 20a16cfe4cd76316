// Stopping a run from the window: in the middle of a multi-page input, by the button (which
// reads Stop while the job converts) or by Esc.
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include "conversion_job_fixture.h"

namespace halcyra::test {
namespace {

// The processes still alive (zombies are gone but for their entry) whose command line holds
// `text`, or whose process group is `group`.
QStringList LiveProcesses(const QByteArray& text, qint64 group) {
  QStringList found;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    pid.toLongLong(&number);
    if (!number) continue;
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    // "pid (name) state ppid pgrp ...": the name may hold spaces, so count from its end.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 3 || fields[0] == "Z") continue;
    QByteArray command = ReadAll(QStringLiteral("/proc/%1/cmdline").arg(pid));
    command.replace('\0', ' ');
    if ((!text.isEmpty() && command.contains(text)) || fields[2].toLongLong() == group) {
      found << pid + QLatin1Char(' ') + QString::fromLocal8Bit(command);
    }
  }
  return found;
}

// The group of process `pid`; 0 when it is gone.
qint64 GroupOf(qint64 pid) {
  const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  return fields.size() < 3 ? 0 : fields[2].toLongLong();
}

enum class StopBy { kButton, kEscape };

class StopTest : public ConversionJobE2ETest, public ::testing::WithParamInterface<StopBy> {
 protected:
  QString Flag(const char* name) const { return home.filePath(QLatin1String(name)); }
  QByteArray Quoted(const QString& path) const { return ShellQuote(path).toUtf8(); }
};

TEST_P(StopTest, StopInTheMiddleOfAFaxKeepsWhatWasDeliveredAndLeavesNothingRunning) {
  // Page 4 of fax.tif starts a picture, as a converter writing it would, and then runs on.
  const QString fax = inputs + QStringLiteral("/fax.tif");
  Wrap(kNconvertTool, "if cmp -s \"$(dirname \"$5\")/staged.tif\" " + Quoted(fax) +
                          "; then case \"$5\" in */quenfield04.tif)\n"
                          "  printf '\\377\\330\\377partial' >\"${5%.tif}.jpg\"\n"
                          "  echo $$ >" +
                          Quoted(Flag("pid.tmp")) + " && mv " + Quoted(Flag("pid.tmp")) + " " +
                          Quoted(Flag("pid")) +
                          "\n  i=0; while [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n"
                          "  exit 9 ;;\nesac; fi\nexec " +
                          Quoted(Built("/tools/page_converter/nconvert")) + " \"$@\"\n");
  Input(QStringLiteral("a.tif"), {{FixturePage::kRgb, 20, 10}, {FixturePage::kGray, 30, 20}});
  // A file that fails before the stop counts as failed, not as converted.
  const QString photo = inputs + QStringLiteral("/photo.tif");
  WriteJpeg(photo, 8, 8);
  AppendRow(*form->ListView1, photo);
  std::vector<FixturePage> pages;
  for (int i = 0; i < 10; ++i) pages.push_back({FixturePage::kRgb, 10 + i, 8});
  Input(QStringLiteral("fax.tif"), pages);
  Input(QStringLiteral("c.tif"), {{FixturePage::kRgb, 12, 6}});
  Input(QStringLiteral("d.tif"), {{FixturePage::kRgb, 14, 7}});
  const QStringList rows = Rows();
  if (GetParam() == StopBy::kEscape) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  qint64 group = 0;
  QString caption;
  during_run = [&] {
    if (group != 0 || !QFile::exists(Flag("pid")) ||
        !QFile::exists(out + QStringLiteral("/fax_p03.jpg")))
      return;
    group = GroupOf(ReadAll(Flag("pid")).trimmed().toLongLong());
    ASSERT_NE(group, 0);
    caption = form->PushButton2->text();
    if (GetParam() == StopBy::kButton) {
      form->PushButton2->click();
    } else {
      QTest::keyClick(form->ListView1, Qt::Key_Escape);
    }
  };
  Run();

  ASSERT_NE(group, 0) << "the run was never seen at page 4 of fax.tif";
  EXPECT_EQ(caption, QStringLiteral("Stop"));
  EXPECT_EQ(LiveProcesses(QFile::encodeName(temp), group), QStringList());
  EXPECT_EQ(Messages(),
            std::vector<QString>{QStringLiteral(
                "Stopped. 3 of 10 pages of fax.tif and 1 other file were converted "
                "and 1 failed; 2 files were not converted.\n\n1 of 5 files could not be "
                "converted:\nphoto.tif: not a TIFF file: it is a JPEG image")});
  const std::vector<PromptRecord> boxes = prompts.Of(PromptRecord::kMessage);
  ASSERT_EQ(boxes.size(), 1u);
  // What was planned and how far the run went, not a page count that reads as all done.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^5 JPEG files were written to %1\\.\n"
                                                "Stopped after 3 of 5 files \\(\\d+ pages\\), "
                                                "in [^\n]+\\.\n1 converted, 1 failed\\.$")
                                     .arg(QRegularExpression::escape(out)))
                  .match(boxes[0].summary)
                  .hasMatch())
      << boxes[0].summary.toStdString();
  // What was delivered stays, whole; page 4's partial picture never reaches the folder.
  EXPECT_EQ(Entries(out), QStringList({QStringLiteral("a.jpg"), QStringLiteral("a_p2.jpg"),
                                       QStringLiteral("fax.jpg"), QStringLiteral("fax_p02.jpg"),
                                       QStringLiteral("fax_p03.jpg")}));
  ExpectJpeg(out + QStringLiteral("/a.jpg"), 20, 10);
  ExpectJpeg(out + QStringLiteral("/a_p2.jpg"), 30, 20, true);
  for (int page = 1; page <= 3; ++page) {
    ExpectJpeg(
        out + (page == 1 ? QStringLiteral("/fax.jpg") : QStringLiteral("/fax_p0%1.jpg").arg(page)),
        9 + page, 8);
  }
  EXPECT_EQ(JobFolders(), QStringList());
  EXPECT_EQ(Entries(temp), QStringList());
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(form->PushButton2->text(), QStringLiteral("Start Converting"));
  ExpectIdleAfterRun();

  // The next run goes as any other.
  ConversionJob::Of(*form).load_tool = LoadTool;
  prompts.records.clear();
  Run();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].section(QLatin1Char('\n'), 0, 0), QStringLiteral("Done."));
  ExpectJpeg(out + QStringLiteral("/fax_p10.jpg"), 19, 8);
  ExpectJpeg(out + QStringLiteral("/d.jpg"), 14, 7);
}

INSTANTIATE_TEST_SUITE_P(ByButtonAndByEscape, StopTest,
                         ::testing::Values(StopBy::kButton, StopBy::kEscape));

}  // namespace
}  // namespace halcyra::test
