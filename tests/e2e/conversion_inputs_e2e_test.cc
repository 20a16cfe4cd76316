// Inputs that change under the job, that are no files, and that share a small TEMP with the
// work done ahead of their turn.
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <QThread>

#include "app/settings_store.h"
#include "conversion_job_fixture.h"
#include "unit/scoped_tmpfs.h"

namespace halcyra::test {
namespace {

class InputsTest : public ConversionJobE2ETest {
 protected:
  void SetUp() override {
    ConversionJobE2ETest::SetUp();
    flags = home.filePath(QStringLiteral("flags"));
    ASSERT_TRUE(QDir().mkpath(flags));
  }
  QByteArray Flag(const char* name) const {
    return ShellQuote(flags + QLatin1Char('/') + QLatin1String(name)).toUtf8();
  }
  // Shell text: whether the page "$5" belongs to the input `name` (told by its staged copy).
  QByteArray Belongs(const QString& name) const {
    return "cmp -s \"$(dirname \"$5\")/staged.tif\" " +
           ShellQuote(inputs + QLatin1Char('/') + name).toUtf8();
  }
  QByteArray Converter() const {
    return ShellQuote(Built("/tools/page_converter/nconvert")).toUtf8();
  }
  // The converter, made to wait for `flag` on the pages of input `name`.
  QByteArray WaitingConverter(const QString& name, const char* flag) const {
    return "if " + Belongs(name) + "; then i=0\n  while [ ! -e " + Flag(flag) +
           " ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\nfi\nexec " + Converter() +
           " \"$@\"\n";
  }
  // The areas of the running job's inputs, in the order they were made.
  QStringList Areas() const {
    if (JobFolders().isEmpty()) return {};
    const QDir job(temp + QLatin1Char('/') + JobFolders().first());
    QStringList areas;
    for (const QString& name : job.entryList({QStringLiteral("input-*")}, QDir::Dirs)) {
      areas.append(job.filePath(name));
    }
    std::sort(areas.begin(), areas.end(), [](const QString& a, const QString& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return areas;
  }
  QString OutFile(const QString& name) const { return out + QLatin1Char('/') + name; }

  QString flags;
};

// How an input is replaced on disk while work on it was done ahead.
enum class Change { kRenamedOver, kRewrittenInPlace };

struct ChangeCase {
  Change change;
  int max_runs;
};

class InputChangedTest : public InputsTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(InputChangedTest, InputChangedAfterItsWorkAheadIsConvertedAsItIsAtItsTurn) {
  const ChangeCase param = GetParam();
  if (param.max_runs > 1 && QThread::idealThreadCount() < 2) GTEST_SKIP() << "one core";
  settings->Write(kMaxToolRunsKey, QString::number(param.max_runs));
  // a.tif's page waits until b.tif, split ahead of its turn, has been changed.
  Wrap(kNconvertTool, WaitingConverter(QStringLiteral("a.tif"), "changed"));
  // Split first, so that b.tif is split ahead while a.tif's page converts, on one core too.
  Input(QStringLiteral("a.tif"), {{FixturePage::kRgb, 20, 10, true}});
  // Two pages, so that its page files are copies, not second names of the input.
  const QString b =
      Input(QStringLiteral("b.tif"), {{FixturePage::kRgb, 40, 30}, {FixturePage::kRgb, 10, 5}});
  const QString next = inputs + QStringLiteral("/next.tif");
  WriteTiff(next, {{FixturePage::kGray, 70, 50}});
  bool changed = false;
  during_run = [&] {
    if (changed) return;
    const QStringList areas = Areas();
    // b.tif's page is there: it was staged and split while a.tif was converting.
    if (areas.size() < 2 ||
        QDir(areas[1]).entryList({QStringLiteral("quenfield*.tif")}, QDir::Files).isEmpty()) {
      return;
    }
    if (param.change == Change::kRenamedOver) {
      ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(b).constData()), 0);
    } else {
      const QByteArray bytes = ReadAll(next);
      QFile file(b);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(file.write(bytes), bytes.size());
    }
    changed = true;
    WriteAll(flags + QStringLiteral("/changed"), QByteArray());
  };
  Run();

  ASSERT_TRUE(changed);
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ExpectJpeg(OutFile(QStringLiteral("a.jpg")), 20, 10);
  // The one picture b.tif holds now, not the two split ahead.
  ExpectJpeg(OutFile(QStringLiteral("b.jpg")), 70, 50, true);
  EXPECT_EQ(Entries(out).size(), 2);
  EXPECT_EQ(Entries(temp), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Changes, InputChangedTest,
                         ::testing::Values(ChangeCase{Change::kRenamedOver, 1},
                                           ChangeCase{Change::kRenamedOver, 2},
                                           ChangeCase{Change::kRewrittenInPlace, 1},
                                           ChangeCase{Change::kRewrittenInPlace, 2}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                           return std::string(info.param.change == Change::kRenamedOver
                                                  ? "renamed_over"
                                                  : "rewritten_in_place") +
                                  "_runs" + std::to_string(info.param.max_runs);
                         });

TEST_F(InputsTest, PipeAndDeviceOnTheListAreNamedAndNeverRead) {
  const QString fifo = inputs + QStringLiteral("/pipe.tif");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString link = inputs + QStringLiteral("/zero.tif");
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
  AppendRow(*form->ListView1, fifo);
  Input(QStringLiteral("good.tif"), {{FixturePage::kRgb, 16, 8}});
  AppendRow(*form->ListView1, QStringLiteral("/dev/zero"));
  AppendRow(*form->ListView1, link);
  Run();

  // Each is reported where it was staged, as any input that cannot be read is.
  const std::vector<PromptRecord> errors = prompts.ErrorReports();
  ASSERT_EQ(errors.size(), 3u);
  for (const PromptRecord& error : errors) {
    EXPECT_EQ(error.text,
              ErrorReportText(QStringLiteral("not a regular file"), labels::kPushButton2, 156));
  }
  EXPECT_EQ(Messages().back(), QStringLiteral("Done.\n\n3 of 4 files could not be converted:\n"
                                              "pipe.tif: not a regular file\n"
                                              "zero: not a regular file\n"
                                              "zero.tif: not a regular file"));
  ExpectJpeg(OutFile(QStringLiteral("good.jpg")), 16, 8);
  EXPECT_EQ(Entries(out).size(), 1);
  EXPECT_EQ(Entries(temp), QStringList());
}

TEST_F(InputsTest, PageKilledAheadRunsAgainAtItsTurn) {
  if (QThread::idealThreadCount() < 2) GTEST_SKIP() << "one core: no page runs ahead";
  // Page 2's first run is killed (as one may be when the runs beside it take the memory);
  // page 1 waits until it was, so that it was killed ahead of its turn.
  Wrap(kNconvertTool, "case \"$5\" in\n*/quenfield2.tif) if [ ! -e " + Flag("killed") +
                          " ]; then : >" + Flag("killed") +
                          "; kill -9 $$; fi ;;\n*/quenfield1.tif) i=0\n  while [ ! -e " +
                          Flag("killed") +
                          " ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done ;;\nesac\nexec " +
                          Converter() + " \"$@\"\n");
  Input(QStringLiteral("two.tif"), {{FixturePage::kRgb, 20, 10}, {FixturePage::kGray, 30, 20}});
  Run();

  EXPECT_TRUE(QFile::exists(flags + QStringLiteral("/killed")));
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ExpectJpeg(OutFile(QStringLiteral("two.jpg")), 20, 10);
  ExpectJpeg(OutFile(QStringLiteral("two_p2.jpg")), 30, 20, true);
  EXPECT_EQ(Entries(temp), QStringList());
}

// An uncompressed RGB page of noise-free rows, so that its file is as large as its pixels.
void WriteLargeTiff(const QString& path, int width, int height, int pages, int seed) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  ASSERT_NE(tiff, nullptr);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int page = 0; page < pages; ++page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    for (int y = 0; y < height; ++y) {
      for (size_t x = 0; x < row.size(); ++x) {
        row[x] = static_cast<uint8_t>((x / 16 + y / 16 + seed * 40 + page * 90) & 0xff);
      }
      ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0), 1);
    }
    ASSERT_EQ(TIFFWriteDirectory(tiff), 1);
  }
  TIFFClose(tiff);
}

TEST_F(InputsTest, InputsThatEachConvertAloneInASmallTempConvertAsOneBatch) {
  // TEMP on a file system of 30 MB; five inputs of 6 MB (two pages of 3 MB) each, on another.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build's helper programs alone fill most of a 30 MB TEMP";
#endif
  ScopedTmpfs small(temp, "size=30m,mode=0700");
  if (!small.mounted()) GTEST_SKIP() << small.skip_reason();
  QStringList names;
  for (int k = 1; k <= 5; ++k) {
    const QString name = QStringLiteral("big%1.tif").arg(k);
    WriteLargeTiff(inputs + QLatin1Char('/') + name, 1024, 1024, 2, k);
    AppendRow(*form->ListView1, inputs + QLatin1Char('/') + name);
    names.append(name);
  }
  // Alone, the first one converts.
  form->ListView1->clear();
  AppendRow(*form->ListView1, inputs + QStringLiteral("/big1.tif"));
  Run();
  ASSERT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  ASSERT_TRUE(QDir(out).removeRecursively() && QDir().mkpath(out));
  prompts.records.clear();

  form->ListView1->clear();
  for (const QString& name : names) AppendRow(*form->ListView1, inputs + QLatin1Char('/') + name);
  Run();

  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Done.")});
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    ExpectJpeg(OutFile(QStringLiteral("big%1.jpg").arg(k)), 1024, 1024);
    ExpectJpeg(OutFile(QStringLiteral("big%1_p2.jpg").arg(k)), 1024, 1024);
  }
  EXPECT_EQ(Entries(out).size(), 10);
  EXPECT_EQ(Entries(temp), QStringList());
}

}  // namespace
}  // namespace halcyra::test
