// The job reads every tool run's result: a tool killed or failing mid-run, a splitter that stops
// short of the pages it announced, an input whose pages would not fit TEMP, and a failure list
// longer than any error-output buffer.
#include <unistd.h>

#include <QRegularExpression>
#include <csignal>
#include <functional>

#include "../unit/scoped_tmpfs.h"
#include "app/settings_store.h"
#include "conversion_job_fixture.h"

namespace halcyra::test {
namespace {

void Put(QByteArray& b, uint32_t v, int size) {
  for (int k = 0; k < size; ++k) b.append(static_cast<char>(v >> (8 * k) & 0xff));
}

// A little-endian TIFF of `count` 8-bit gray pages of width x height that all use one strip, as
// a file may; the pages `unreadable` picks have a directory of unknown tags only.
QByteArray SharedStripTiff(int count, int width, int height,
                           const std::function<bool(int page)>& unreadable = {}) {
  const uint32_t strip_bytes = static_cast<uint32_t>(width * height);
  const uint32_t first = 8 + (strip_bytes + 1) / 2 * 2;
  constexpr uint32_t kDirectoryBytes = 2 + 9 * 12 + 4;
  QByteArray b("II*\0", 4);
  Put(b, first, 4);
  for (uint32_t k = 0; k < strip_bytes; ++k) b.append(static_cast<char>(k % width + k / width));
  if (b.size() % 2 != 0) b.append('\0');
  for (int page = 1; page <= count; ++page) {
    const bool bad = unreadable && unreadable(page);
    Put(b, 9, 2);
    const uint32_t entries[9][3] = {{256, 4, static_cast<uint32_t>(width)},
                                    {257, 4, static_cast<uint32_t>(height)},
                                    {258, 3, 8},
                                    {259, 3, 1},
                                    {262, 3, 1},
                                    {273, 4, 8},
                                    {277, 3, 1},
                                    {278, 4, static_cast<uint32_t>(height)},
                                    {279, 4, strip_bytes}};
    for (const auto& [tag, type, value] : entries) {
      Put(b, bad ? 0xfff0 : tag, 2);
      Put(b, type, 2);
      Put(b, 1, 4);
      Put(b, value, 4);
    }
    Put(b, page < count ? first + page * kDirectoryBytes : 0, 4);
  }
  return b;
}

class ToolStatusTest : public ConversionJobE2ETest {
 protected:
  QString OutFile(const QString& name) const { return out + QLatin1Char('/') + name; }
  QString Summary(int failed, int of, const QString& lines) const {
    return QStringLiteral("Done.\n\n%1 of %2 file%3 could not be converted:\n%4")
        .arg(failed)
        .arg(of)
        .arg(of == 1 ? "" : "s")
        .arg(lines);
  }

  // The real converter writes page 2's JPEG; the wrapper then cuts it short and ends with
  // `ending`.
  void ExpectPage2CutShort(const QByteArray& ending, const QString& reason) {
    Wrap(kNconvertTool, "'" + Built("/tools/page_converter/nconvert").toUtf8() +
                            "' \"$@\" || exit $?\n"
                            "case \"$5\" in */quenfield2.tif)\n"
                            "  j=\"${5%.tif}.jpg\"; head -c 200 \"$j\" >\"$j.cut\"; "
                            "mv \"$j.cut\" \"$j\"\n  " +
                            ending + ";;\nesac\n");
    // An earlier run's JPEG of page 2 stays as it was when page 2 now fails.
    WriteAll(OutFile(QStringLiteral("multi_p2.jpg")), QByteArray("earlier run"));
    const QString multi = Input(
        QStringLiteral("multi.tif"),
        {{FixturePage::kRgb, 20, 10}, {FixturePage::kRgb, 30, 20}, {FixturePage::kRgb, 40, 30}});
    const QByteArray original = ReadAll(multi);
    Run();

    EXPECT_EQ(Messages(),
              std::vector<QString>{Summary(1, 1, QStringLiteral("multi.tif: page 2: ") + reason)});
    ExpectJpeg(OutFile(QStringLiteral("multi.jpg")), 20, 10);
    EXPECT_EQ(ReadAll(OutFile(QStringLiteral("multi_p2.jpg"))), QByteArray("earlier run"));
    ExpectJpeg(OutFile(QStringLiteral("multi_p3.jpg")), 40, 30);
    EXPECT_EQ(Entries(out).size(), 3);
    EXPECT_EQ(ReadAll(multi), original);
    EXPECT_EQ(Entries(temp), QStringList());
  }
};

TEST_F(ToolStatusTest, SplitterKilledMidRunNamesEveryLaterPageAndKeepsTheEarlierOnes) {
  // The real splitter under a file-size limit its fourth page exceeds: the kernel kills it with
  // SIGXFSZ while it writes that page, after three pages are complete.
  Wrap(kTiffsplitTool, "ulimit -f 64\nexec '" +
                           Built("/tools/page_splitter/page_splitter").toUtf8() + "' \"$@\"\n");
  const QString multi = Input(QStringLiteral("multi.tif"), {{FixturePage::kRgb, 21, 11},
                                                            {FixturePage::kRgb, 22, 12},
                                                            {FixturePage::kGray, 23, 13},
                                                            {FixturePage::kRgb, 1000, 800},
                                                            {FixturePage::kRgb, 25, 15},
                                                            {FixturePage::kRgb, 26, 16}});
  const QByteArray original = ReadAll(multi);
  Input(QStringLiteral("single.tif"), {{FixturePage::kRgb, 12, 6}});
  Run();

  const QString killed = QStringLiteral("tiffsplit was killed by signal %1").arg(SIGXFSZ);
  EXPECT_EQ(
      Messages(),
      std::vector<QString>{Summary(
          1, 2, QStringLiteral("multi.tif: page 4: %1; page 5: %1; page 6: %1").arg(killed))});
  ExpectJpeg(OutFile(QStringLiteral("multi.jpg")), 21, 11);
  ExpectJpeg(OutFile(QStringLiteral("multi_p2.jpg")), 22, 12);
  ExpectJpeg(OutFile(QStringLiteral("multi_p3.jpg")), 23, 13, true);
  ExpectJpeg(OutFile(QStringLiteral("single.jpg")), 12, 6);
  EXPECT_EQ(Entries(out).size(), 4);
  EXPECT_EQ(ReadAll(multi), original);
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ToolStatusTest, SplitterDyingBeforeItsCountLeavesTheInputNamed) {
  // Killed by a signal before it announced a page: nothing to convert, the input is named.
  Wrap(kTiffsplitTool, "kill -SEGV $$\n");
  Input(QStringLiteral("scan.tif"), {{FixturePage::kRgb, 40, 30, true}});
  Run();
  EXPECT_EQ(Messages(),
            std::vector<QString>{Summary(
                1, 1, QStringLiteral("scan.tif: tiffsplit was killed by signal %1").arg(SIGSEGV))});
  EXPECT_EQ(Entries(out), QStringList());
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ToolStatusTest, ConverterKilledAfterWritingPartOfAJpegDeliversNothingForThatPage) {
  ExpectPage2CutShort("kill -KILL $$",
                      QStringLiteral("nconvert was killed by signal %1").arg(SIGKILL));
}

TEST_F(ToolStatusTest, ConverterFailingAfterWritingPartOfAJpegDeliversNothingForThatPage) {
  ExpectPage2CutShort("exit 3", QStringLiteral("nconvert failed with exit status 3"));
}

TEST_F(ToolStatusTest, EveryFailedPageOfALongListIsCounted) {
  // 200 failed pages: their lines are far more than 8 KB of error output.
  const QString path = inputs + QStringLiteral("/long.tif");
  WriteAll(path, SharedStripTiff(400, 8, 4, [](int page) { return page % 2 == 0; }));
  AppendRow(*form->ListView1, path);
  Run();

  const std::vector<QString> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  static const QRegularExpression kBox(QStringLiteral(
      "^Done\\.\n\n1 of 1 file could not be converted:\n"
      "long\\.tif: page 2: [^;]+; page 4: [^;]+; page 6: [^;]+; 197 more page\\(s\\)$"));
  EXPECT_TRUE(kBox.match(messages[0]).hasMatch()) << messages[0].toStdString();
  EXPECT_EQ(Entries(out).size(), 200);
  ExpectJpeg(OutFile(QStringLiteral("long.jpg")), 8, 4, true);
  ExpectJpeg(OutFile(QStringLiteral("long_p399.jpg")), 8, 4, true);
  EXPECT_FALSE(QFile::exists(OutFile(QStringLiteral("long_p400.jpg"))));
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ToolStatusTest, InputWhosePagesWouldNotFitTempIsRefusedBeforeAnyPageIsWritten) {
  // TEMP is a 24 MB file system; 400 pages sharing one 256 KB strip would take 100 MB.
  ScopedTmpfs small(temp, "size=24m,mode=0700");
  if (!small.mounted()) GTEST_SKIP() << small.skip_reason();
  const QString path = inputs + QStringLiteral("/shared.tif");
  const QByteArray shared = SharedStripTiff(400, 512, 512);
  WriteAll(path, shared);
  AppendRow(*form->ListView1, path);
  Input(QStringLiteral("after.tif"), {{FixturePage::kRgb, 12, 6}});
  Run();

  const std::vector<QString> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  static const QRegularExpression kBox(
      QStringLiteral("^Done\\.\n\n1 of 2 files could not be converted:\nshared\\.tif: its pages "
                     "need \\d+\\.\\d MB of temporary space, more than the \\d+\\.\\d MB free$"));
  EXPECT_TRUE(kBox.match(messages[0]).hasMatch()) << messages[0].toStdString();
  EXPECT_EQ(Entries(out), QStringList{QStringLiteral("after.jpg")});
  ExpectJpeg(OutFile(QStringLiteral("after.jpg")), 12, 6);
  EXPECT_EQ(ReadAll(path), shared);
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(ToolStatusTest, ConverterKilledMidListCostsOnlyThePageInHand) {
  // One converter process serves page after page; it dies while it holds page 3. Each request
  // notes the serving process.
  const QString pids = home.filePath(QStringLiteral("pids"));
  const QString killed = home.filePath(QStringLiteral("killed"));
  settings->Write(kMaxToolRunsKey, QStringLiteral("1"));
  Wrap(kNconvertTool, "echo $$ >>" + ShellQuote(pids).toUtf8() +
                          "\ncase \"$5\" in */quenfield3.tif)\n" + "  if [ ! -e " +
                          ShellQuote(killed).toUtf8() + " ]; then : >" +
                          ShellQuote(killed).toUtf8() + "; kill -9 $$; fi ;;\nesac\nexec '" +
                          Built("/tools/page_converter/nconvert").toUtf8() + "' \"$@\"\n");
  Input(QStringLiteral("five.tif"), {{FixturePage::kRgb, 21, 11},
                                     {FixturePage::kRgb, 22, 12},
                                     {FixturePage::kRgb, 23, 13},
                                     {FixturePage::kRgb, 24, 14},
                                     {FixturePage::kRgb, 25, 15}});
  Run();

  ASSERT_TRUE(QFile::exists(killed));
  ExpectJpeg(OutFile(QStringLiteral("five.jpg")), 21, 11);
  ExpectJpeg(OutFile(QStringLiteral("five_p2.jpg")), 22, 12);
  ExpectJpeg(OutFile(QStringLiteral("five_p4.jpg")), 24, 14);
  ExpectJpeg(OutFile(QStringLiteral("five_p5.jpg")), 25, 15);
  // The page in hand was converted again, or it is named with what happened to it.
  if (QFile::exists(OutFile(QStringLiteral("five_p3.jpg")))) {
    ExpectJpeg(OutFile(QStringLiteral("five_p3.jpg")), 23, 13);
    EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  } else {
    EXPECT_EQ(Messages().back(),
              Summary(1, 1, QStringLiteral("five.tif: page 3: nconvert was killed by signal 9")));
  }
  // The process that died had served the pages before; another one served the rest.
  const QList<QByteArray> served = ReadAll(pids).trimmed().split('\n');
  ASSERT_GE(served.size(), 5);
  EXPECT_EQ(served[0], served[2]);
  EXPECT_NE(served[2], served.back());
  EXPECT_EQ(Entries(temp), QStringList());
}

}  // namespace
}  // namespace halcyra::test
