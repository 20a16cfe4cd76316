// Several tool runs at once: what the user sees stays as with one run at a time, whatever order
// the runs end in, and whatever the user changes while runs go on ahead of the job.
#include <signal.h>

#include <QThread>
#include <algorithm>

#include "app/settings_store.h"
#include "conversion_job_fixture.h"

namespace halcyra::test {
namespace {

class ParallelRunsTest : public ConversionJobE2ETest {
 protected:
  void SetUp() override {
    ConversionJobE2ETest::SetUp();
    flags = home.filePath(QStringLiteral("flags"));
    ASSERT_TRUE(QDir().mkpath(flags));
  }

  static bool SeveralCores() { return QThread::idealThreadCount() >= 2; }

  // Shell text: whether the page or staged file "$5" belongs to the input `name`, told by its
  // staged copy's bytes (the page files of every input have the same names).
  QByteArray Belongs(const QString& name) const {
    return "cmp -s \"$(dirname \"$5\")/staged.tif\" " +
           ShellQuote(inputs + QLatin1Char('/') + name).toUtf8();
  }
  QByteArray Flag(const char* name) const {
    return ShellQuote(flags + QLatin1Char('/') + QLatin1String(name)).toUtf8();
  }
  QByteArray Converter() const {
    return ShellQuote(Built("/tools/page_converter/nconvert")).toUtf8();
  }
  QString OutFile(const QString& name) const { return out + QLatin1Char('/') + name; }

  QString flags;
};

TEST_F(ParallelRunsTest, RunsEndingOutOfOrderKeepListAndPageOrderAndEachTheirOwnStatus) {
  if (!SeveralCores()) GTEST_SKIP() << "one core: runs never overlap";
  // Page 1 of first.tif ends only once page 2 has run, which fails; second.tif fails at once,
  // long before first.tif is done. Page 1 fails with 9 should page 2 never run beside it.
  Wrap(kNconvertTool, "if " + Belongs(QStringLiteral("first.tif")) +
                          "; then\n"
                          "  case \"$5\" in\n"
                          "  */quenfield1.tif) i=0\n"
                          "    while [ ! -e " +
                          Flag("p2") + " ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n" +
                          "    [ -e " + Flag("p2") + " ] || exit 9 ;;\n" +
                          "  */quenfield2.tif) : >" + Flag("p2") + "; exit 3 ;;\n" +
                          "  esac\n"
                          "elif " +
                          Belongs(QStringLiteral("second.tif")) +
                          "; then exit 4\n"
                          "fi\n"
                          "exec " +
                          Converter() + " \"$@\"\n");
  Input(QStringLiteral("first.tif"),
        {{FixturePage::kRgb, 20, 10}, {FixturePage::kRgb, 30, 20}, {FixturePage::kGray, 40, 30}});
  Input(QStringLiteral("second.tif"), {{FixturePage::kRgb, 11, 7}});
  Input(QStringLiteral("third.tif"), {{FixturePage::kRgb, 50, 21}, {FixturePage::kGray, 13, 9}});
  QStringList texts;
  std::vector<double> values;
  during_run = [&] {
    const QString text = form->ProgressBar1->Text();
    if (text.startsWith(QStringLiteral("Processing: ")) &&
        (texts.isEmpty() || texts.last() != text))
      texts.append(text);
    if (values.empty() || values.back() != form->ProgressBar1->Value())
      values.push_back(form->ProgressBar1->Value());
  };
  Run();

  EXPECT_EQ(Messages(), std::vector<QString>{
                            QStringLiteral("Done.\n\n2 of 3 files could not be converted:\n"
                                           "first.tif: page 2: nconvert failed with exit status 3\n"
                                           "second.tif: nconvert failed with exit status 4")});
  ExpectJpeg(OutFile(QStringLiteral("first.jpg")), 20, 10);
  ExpectJpeg(OutFile(QStringLiteral("first_p3.jpg")), 40, 30, true);
  ExpectJpeg(OutFile(QStringLiteral("third.jpg")), 50, 21);
  ExpectJpeg(OutFile(QStringLiteral("third_p2.jpg")), 13, 9, true);
  EXPECT_EQ(Entries(out).size(), 4);
  EXPECT_EQ(Entries(temp), QStringList());
  EXPECT_EQ(texts, QStringList({QStringLiteral("Processing: first.tif"),
                                QStringLiteral("Processing: second.tif"),
                                QStringLiteral("Processing: third.tif")}));
  // The bar only moves forward while the job runs.
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), 100);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  ExpectIdleAfterRun();
}

TEST_F(ParallelRunsTest, SettingOfOneRunsOneToolAtATime) {
  settings->Write(kMaxToolRunsKey, QStringLiteral("1"));
  // Each tool holds a lock folder while it runs; a second run finding it taken says so.
  const QByteArray lock =
      "mkdir " + Flag("lock") + " 2>/dev/null || : >" + Flag("overlap") + "\nsleep 0.05\n";
  const QByteArray converter =
      lock + Converter() + " \"$@\"\ns=$?\nrmdir " + Flag("lock") + " 2>/dev/null\nexit $s\n";
  const QByteArray splitter = lock +
                              ShellQuote(Built("/tools/page_splitter/page_splitter")).toUtf8() +
                              " \"$@\"\ns=$?\nrmdir " + Flag("lock") + " 2>/dev/null\nexit $s\n";
  ConversionJob::Of(*form).load_tool = [&](const QString& tool) {
    return ServingScript(tool == kNconvertTool ? converter : splitter);
  };
  Input(QStringLiteral("a.tif"), {{FixturePage::kRgb, 20, 10}, {FixturePage::kGray, 30, 20}});
  Input(QStringLiteral("b.tif"), {{FixturePage::kRgb, 40, 30}, {FixturePage::kRgb, 10, 5}});
  Run();

  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  EXPECT_FALSE(QFile::exists(flags + QStringLiteral("/overlap")));
  EXPECT_EQ(Entries(out), QStringList({QStringLiteral("a.jpg"), QStringLiteral("a_p2.jpg"),
                                       QStringLiteral("b.jpg"), QStringLiteral("b_p2.jpg")}));
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ParallelRunsTest, RowEditedAfterItWasSplitAheadConvertsWhatTheRowNowNames) {
  if (!SeveralCores()) GTEST_SKIP() << "one core: nothing is split ahead";
  // a.tif's page waits until the test has edited row 2, which by then was split ahead.
  Wrap(kNconvertTool, "if " + Belongs(QStringLiteral("a.tif")) + "; then i=0\n  while [ ! -e " +
                          Flag("edited") +
                          " ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\nfi\nexec " +
                          Converter() + " \"$@\"\n");
  Input(QStringLiteral("a.tif"), {{FixturePage::kRgb, 20, 10}});
  Input(QStringLiteral("b.tif"), {{FixturePage::kRgb, 40, 30}, {FixturePage::kRgb, 10, 5}});
  const QString d = inputs + QStringLiteral("/d.tif");
  WriteTiff(d, {{FixturePage::kGray, 70, 50}});
  bool edited = false;
  during_run = [&] {
    if (edited || JobFolders().isEmpty()) return;
    const QString job = temp + QLatin1Char('/') + JobFolders().first();
    // Row 2's pages are there: it was staged and split while row 1 was converting.
    if (QDir(job).entryList({QStringLiteral("input-*")}, QDir::Dirs).size() < 2) return;
    const QDir second(job + QLatin1Char('/') +
                      QDir(job).entryList({QStringLiteral("input-*")}, QDir::Dirs).last());
    if (second.entryList({QStringLiteral("quenfield*.tif")}, QDir::Files).size() < 2) return;
    form->ListView1->topLevelItem(1)->setText(0, d);
    edited = true;
    WriteAll(flags + QStringLiteral("/edited"), QByteArray());
  };
  Run();

  EXPECT_TRUE(edited);
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ExpectJpeg(OutFile(QStringLiteral("a.jpg")), 20, 10);
  ExpectJpeg(OutFile(QStringLiteral("d.jpg")), 70, 50, true);
  EXPECT_EQ(Entries(out).size(), 2);
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ParallelRunsTest, SplitThatFailedAheadRunsAgainAtItsTurn) {
  if (!SeveralCores()) GTEST_SKIP() << "one core: nothing is split ahead";
  // b.tif's first split fails (as one may for lack of space that inputs split ahead hold);
  // a.tif's page waits until it has, so that it failed ahead of its turn.
  const QByteArray splitter =
      "if cmp -s \"$1\" " + ShellQuote(inputs + QStringLiteral("/b.tif")).toUtf8() + " && [ ! -e " +
      Flag("failed") + " ]; then\n  : >" + Flag("failed") +
      "; echo 'no room' >&2; exit 1\nfi\nexec " +
      ShellQuote(Built("/tools/page_splitter/page_splitter")).toUtf8() + " \"$@\"\n";
  const QByteArray converter = "if " + Belongs(QStringLiteral("a.tif")) +
                               "; then i=0\n  while [ ! -e " + Flag("failed") +
                               " ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\nfi\nexec " +
                               Converter() + " \"$@\"\n";
  ConversionJob::Of(*form).load_tool = [&](const QString& tool) {
    return ServingScript(tool == kNconvertTool ? converter : splitter);
  };
  Input(QStringLiteral("a.tif"), {{FixturePage::kRgb, 20, 10, true}});
  Input(QStringLiteral("b.tif"), {{FixturePage::kGray, 40, 30, true}});
  Run();

  EXPECT_TRUE(QFile::exists(flags + QStringLiteral("/failed")));
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ExpectJpeg(OutFile(QStringLiteral("a.jpg")), 20, 10);
  ExpectJpeg(OutFile(QStringLiteral("b.jpg")), 40, 30, true);
  EXPECT_EQ(Entries(temp), QStringList());
}

// The first value of a JPEG's first quantization table: 5 at quality 85, 40 at quality 20.
int FirstQuantValue(const QByteArray& jpeg) {
  const qsizetype at = jpeg.indexOf(QByteArray("\xff\xdb", 2));
  return at < 0 || at + 5 >= jpeg.size() ? -1 : static_cast<unsigned char>(jpeg[at + 5]);
}

TEST_F(ParallelRunsTest, QualityChangedMidRunReachesEveryPageConvertedAfterIt) {
  std::vector<FixturePage> pages;
  for (int k = 1; k <= 8; ++k) pages.push_back({FixturePage::kRgb, 16 + k, 8 + k});
  Input(QStringLiteral("multi.tif"), pages);
  form->Slider1->setValue(85);
  bool changed = false;
  during_run = [&] {
    if (changed || !QFile::exists(OutFile(QStringLiteral("multi.jpg")))) return;
    form->Slider1->setValue(20);
    changed = true;
  };
  Run();

  ASSERT_TRUE(changed);
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  // The slider moved as page 1 was delivered, before any later page's command was built: every
  // later page has the new quality, though runs of them had started ahead with the old one.
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    const QString name =
        k == 1 ? QStringLiteral("multi.jpg") : QStringLiteral("multi_p%1.jpg").arg(k);
    EXPECT_EQ(FirstQuantValue(ReadAll(OutFile(name))), k == 1 ? 5 : 40);
  }
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ParallelRunsTest, ClosingTheWindowKillsEveryRunningTool) {
  // Each converter run notes its process and sleeps; the window closes once every slot runs one.
  Wrap(kNconvertTool, "echo $$ >>" + Flag("pids") + "\nexec sleep 600\n");
  Input(QStringLiteral("a.tif"), {{FixturePage::kRgb, 20, 10}, {FixturePage::kRgb, 30, 20}});
  Input(QStringLiteral("b.tif"));
  const int runs = std::min(QThread::idealThreadCount(), 2);
  QList<QByteArray> pids;
  bool closed = false;
  during_run = [&] {
    if (closed) return;
    pids = ReadAll(flags + QStringLiteral("/pids")).split('\n');
    pids.removeAll(QByteArray());
    if (pids.size() < runs) return;
    closed = true;
    form->close();
  };
  Run();

  ASSERT_TRUE(closed);
  EXPECT_EQ(Messages(), std::vector<QString>());
  EXPECT_EQ(Entries(temp), QStringList());
  for (const QByteArray& pid : pids) {
    // Gone, or a zombie waiting for its new parent to collect it; a kill takes effect when the
    // process is next scheduled, so it gets a moment.
    const QString path = QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid));
    const auto dead = [&] {
      const QByteArray stat = ReadAll(path);
      const qsizetype state = stat.lastIndexOf(')') + 2;
      return stat.isEmpty() || (state < stat.size() && stat[state] == 'Z');
    };
    for (int i = 0; i < 500 && !dead(); ++i) QThread::msleep(10);
    EXPECT_TRUE(dead()) << pid.constData();
  }
}

}  // namespace
}  // namespace halcyra::test
