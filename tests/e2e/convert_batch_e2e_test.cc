// `halcyra --convert` as the worker of a large batch: inputs from a list, one order, shards, the
// JSON Lines report, runs killed and started again, and GNU parallel driving it. Real processes,
// the real tools, real files; what is printed, reported and written is checked on disk.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/conversion_fixtures.h"
#include "e2e/convert_process.h"
#include "support/temp_dir.h"

namespace halcyra::test {
namespace {

using namespace std::literals;

// The bytes of a literal, NULs included.
QByteArray Bytes(std::string_view text) {
  // The length comes from the string_view, so NULs inside the literal are kept. A `sv` literal
  // such as "a\0b"sv gives three bytes, where building from a plain `const char*` would stop at
  // the first NUL.
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Each file below `folder` (relative to it) -> its bytes' hash.
QMap<QString, QByteArray> Contents(const QString& folder) {
  // Keys are relative to `folder`, so two output folders can be compared directly. Comparing two
  // of these maps checks both the set of names and the bytes of every file.
  QMap<QString, QByteArray> files;
  // Hidden files are listed too, so a leftover dot-named file under the folder shows up in the map
  // like any other file.
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    // A file that cannot be opened is still inserted, with the hash of no bytes, so it also shows
    // as a difference.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    files.insert(QDir(folder).relativeFilePath(path),
                 QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
  }
  return files;
}

// A missing or unreadable file reads as empty, so ReportOf then returns no objects instead of
// failing.
QByteArray ReadAllOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The report's objects, each checked to be one whole JSON object on its own line.
QList<QJsonObject> ReportOf(const QByteArray& text) {
  QList<QJsonObject> lines;
  // A line cut short, for example by a killed run, does not end in a newline and fails this check.
  EXPECT_TRUE(text.isEmpty() || text.endsWith('\n')) << text.toStdString();
  for (const QByteArray& line : text.split('\n')) {
    // Splitting after the final newline leaves one empty element, which is skipped along with any
    // blank line.
    if (line.isEmpty()) continue;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // A line that does not parse still appends an object, the empty one `object()` gives, so the
    // count of lines stays visible in the size checks.
    EXPECT_TRUE(document.isObject()) << line.toStdString();
    lines.append(document.object());
  }
  return lines;
}

// The report's lines without their times, sorted: what two runs of one batch must share.
QStringList Comparable(const QList<QJsonObject>& report) {
  QStringList lines;
  for (QJsonObject line : report) {
    // Times differ from run to run, so they are dropped before comparing.
    line.remove(QStringLiteral("seconds"));
    // QJsonObject keeps its keys in sorted order, so equal objects give equal compact text.
    lines.append(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
  }
  // Sorting makes the comparison independent of the order in which jobs or shards finished.
  lines.sort();
  return lines;
}

// Each test gets a fresh `home` for settings and a fresh `tree` holding inputs, lists, outputs and
// reports.
class ConvertBatchTest : public ::testing::Test {
 protected:
  // Runs offscreen so no display is needed. HOME and XDG_CONFIG_HOME point into `home`, so
  // settings the program reads or writes stay inside the test's folder.
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.File(QStringLiteral("config")));
    return env;
  }
  void Prepare(QProcess& process) const {
    process.setProcessEnvironment(Environment());
    // Relative paths in arguments, lists and reports resolve inside `tree`.
    process.setWorkingDirectory(tree.path());
  }
  // The program always gets `--convert` first. `input` goes to its standard input, and closing the
  // channel gives `--files-from -` its end of input.
  Outcome Convert(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    Prepare(process);
    process.start(QStringLiteral(HALCYRA_PROGRAM),
                  QStringList{QStringLiteral("--convert")} + arguments);
    process.write(input);
    process.closeWriteChannel();
    return Finished(process);
  }
  // GNU parallel with these arguments, from the test's folder.
  Outcome Parallel(const QStringList& arguments) {
    QProcess process;
    Prepare(process);
    // The write channel is closed at once, so parallel sees no standard input beyond its `:::` or
    // `::::` arguments.
    process.start(QStringLiteral("parallel"), arguments);
    process.closeWriteChannel();
    return Finished(process);
  }
  // Each page is `width` by 30. Parent folders are created, so names may contain subfolders.
  QString Tiff(const QString& name, int pages = 1, FixturePage::Kind kind = FixturePage::kRgb,
               int width = 40) {
    const QString path = tree.File(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteTiff(path, std::vector<FixturePage>(pages, FixturePage{kind, width, 30}));
    return path;
  }
  // A TIFF under a name of these bytes (no QFile: its name coding would change them).
  QByteArray TiffNamed(const QByteArray& bytes) {
    const QString plain = Tiff(QStringLiteral("plain-name.tif"));
    const QByteArray target = QFile::encodeName(tree.path()) + '/' + bytes;
    // `::rename` takes the bytes as they are; no text coding touches the new name.
    EXPECT_EQ(::rename(QFile::encodeName(plain).constData(), target.constData()), 0);
    return target;
  }

  TempDir home;
  TempDir tree;
};

TEST_F(ConvertBatchTest, ListsFromAFileOrStandardInputByLinesOrNulsWithAnyByteOfAName) {
  Tiff(QStringLiteral("in/a.tif"), 2);
  Tiff(QStringLiteral("in/sub/b.tif"));
  Tiff(QStringLiteral("in/with space.tif"));
  const QByteArray latin1 = TiffNamed("caf\xe9.tif");
  const QByteArray newline = TiffNamed("two\nlines.tif");
  // The list holds a blank line, the Latin-1 name given relative to the tree, a missing file, a
  // folder, and in/a.tif a second time.
  tree.Write(QStringLiteral("lines"),
             "in/a.tif\n\n" + latin1.mid(latin1.lastIndexOf('/') + 1) +
                 "\nin/with space.tif\nin/missing.tif\nin/sub\nin/a.tif\n");
  // No NUL ends the file, so the last entry, in/sub, has no terminator.
  tree.Write(QStringLiteral("nuls"), Bytes("in/a.tif\0\0two\nlines.tif\0in/sub"sv));

  const struct {
    QStringList arguments;
    QByteArray input;
    std::set<std::string> jpegs;  // below the output folder, by their bytes
    QString out;                  // every line before the summary, in order
  } cases[] = {
      // Empty lines are passed over, a file listed twice is converted once, a folder is walked.
      {{QStringLiteral("--files-from"), QStringLiteral("lines")},
       {},
       {"a.jpg", "a_p2.jpg", "caf\xe9.jpg", "with space.jpg", "b.jpg"},
       QStringLiteral("in/a.tif: 2 pages\ncaf\uFFFD.tif: 1 page\nin/with space.tif: 1 page\n"
                      "in/sub/b.tif: 1 page\n")},
      {{QStringLiteral("--files-from"), QStringLiteral("-"), QStringLiteral("--null")},
       Bytes("in/a.tif\0\0two\nlines.tif\0in/sub\0"sv),
       {"a.jpg", "a_p2.jpg", "two\nlines.jpg", "b.jpg"},
       QStringLiteral("in/a.tif: 2 pages\ntwo\\nlines.tif: 1 page\nin/sub/b.tif: 1 page\n")},
      // The last path needs no separator; the command line's paths come first.
      {{QStringLiteral("--files-from"), QStringLiteral("nuls"), QStringLiteral("--null"),
        QStringLiteral("in/with space.tif")},
       {},
       {"with space.jpg", "a.jpg", "a_p2.jpg", "two\nlines.jpg", "b.jpg"},
       QStringLiteral("in/with space.tif: 1 page\nin/a.tif: 2 pages\ntwo\\nlines.tif: 1 page\n"
                      "in/sub/b.tif: 1 page\n")},
  };
  // `n` names each case's output folder out1, out2, out3, and marks case 1 as the only one listing
  // a missing file.
  int n = 0;
  for (const auto& c : cases) {
    const QString out = QStringLiteral("out%1").arg(++n);
    const Outcome run =
        Convert(c.arguments + QStringList{QStringLiteral("--output"), out}, c.input);
    const bool listed_missing = n == 1;
    // A listed file that does not exist makes the whole run end with status 1.
    EXPECT_EQ(run.status, listed_missing ? 1 : 0) << S(run);
    // Every line but the last, which begins "Done." only when nothing failed.
    const QString last = run.out.section(QLatin1Char('\n'), -2);
    EXPECT_EQ(run.out.chopped(last.size()), c.out) << S(run);
    EXPECT_EQ(last.startsWith(QStringLiteral("Done. ")), !listed_missing) << S(run);
    // The missing file is reported on standard error, not among the page lines.
    EXPECT_EQ(run.err.contains(QStringLiteral("in/missing.tif: failed: no such file or folder\n")),
              listed_missing)
        << S(run);
    std::set<std::string> jpegs;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(tree.File(out).toStdString())) {
      // Only file names are kept, as raw bytes, so a name containing a newline or Latin-1 byte
      // compares exactly. Which subfolder a JPEG landed in is not checked here.
      jpegs.insert(entry.path().filename().string());
    }
    EXPECT_EQ(jpegs, c.jpegs) << S(run);
  }

  // A list file that cannot be read fails the run with status 1 and names the list.
  const Outcome missing = Convert({QStringLiteral("--files-from"), QStringLiteral("nowhere")});
  EXPECT_EQ(missing.status, 1) << S(missing);
  EXPECT_TRUE(missing.err.contains(QStringLiteral("nowhere: failed: cannot read the list: ")))
      << S(missing);
}

TEST_F(ConvertBatchTest, FoldersAreWalkedByNameBytesDepthFirstWhateverTheLocale) {
  // Created in an order of their own; a locale's collation would put "a b" and "B" elsewhere.
  for (const char* name :
       {"tree/z.tif", "tree/a.x/m.tif", "tree/B.tif", "tree/a/2.tif", "tree/a b/x.tif",
        "tree/a/10.tif", "tree/a/sub/s.tif", "tree/_.tif", "tree/\xc3\xa9.tif"}) {
    // The creation order differs from the expected walk order, so a walk that followed directory
    // order would fail.
    Tiff(QString::fromUtf8(name));
  }
  // Found by the walk under its own bytes, and placed by them.
  TiffNamed("tree/caf\xe9.tif");
  // Byte order with a folder's files before its subfolders. At the top, B (0x42) < _ (0x5f) < c <
  // z < é (0xc3). In a/, "10" sorts before "2" because '1' < '2'. Folders follow as a, "a b",
  // "a.x", since the shorter prefix comes first and ' ' (0x20) < '.' (0x2e).
  const QString expected = QStringLiteral(
      "tree/B.tif: 1 page\ntree/_.tif: 1 page\ntree/caf\uFFFD.tif: 1 page\ntree/z.tif: 1 "
      "page\ntree/\u00e9.tif: 1 page\n"
      "tree/a/10.tif: 1 page\ntree/a/2.tif: 1 page\ntree/a/sub/s.tif: 1 page\n"
      "tree/a b/x.tif: 1 page\ntree/a.x/m.tif: 1 page\n");
  for (const char* locale : {"C.UTF-8", "en_US.UTF-8"}) {
    QProcess process;
    Prepare(process);
    // The environment is replaced in full, adding LC_ALL on top of what Prepare set.
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    process.setProcessEnvironment(env);
    // Two jobs run, yet the printed order must still be the walk order.
    process.start(QStringLiteral(HALCYRA_PROGRAM),
                  {QStringLiteral("--convert"), QStringLiteral("--jobs"), QStringLiteral("2"),
                   QStringLiteral("--output"), QStringLiteral("out"), QStringLiteral("tree")});
    const Outcome run = Finished(process);
    EXPECT_EQ(run.status, 0) << S(run);
    // Everything before the summary must equal the walk order under both locales.
    EXPECT_EQ(run.out.section(QStringLiteral("Done. "), 0, 0), expected) << locale << S(run);
  }
}

TEST_F(ConvertBatchTest, ShardsConvertEachInputOnceAndTheirReportsTogetherAreTheWholeRuns) {
  // `i % 3` gives 1, 2 or 3 pages, four files each. That makes 4 × (1 + 2 + 3) = 24 JPEGs, spread
  // over three subfolders.
  for (int i = 0; i < 12; ++i)
    Tiff(QStringLiteral("scans/%1/f%2.tif").arg(i % 3).arg(i), 1 + i % 3);
  // A JPEG under a .tif name: the folder walk leaves it out, but listed by itself it is taken and
  // fails.
  WriteJpeg(tree.File(QStringLiteral("scans/photo.tif")), 8, 8);
  // A file given by itself is taken as it is (the walk leaves a JPEG out): it fails.
  QByteArray list = "scans\nscans/photo.tif\n";
  for (int i = 0; i < 6; ++i) list += QStringLiteral("gone/%1.tif\n").arg(i).toUtf8();
  tree.Write(QStringLiteral("list"), list);
  const QStringList common{QStringLiteral("--files-from"), QStringLiteral("list"),
                           QStringLiteral("--keep-folders"), QStringLiteral("--jobs"),
                           QStringLiteral("2")};

  const Outcome whole =
      Convert(common + QStringList{QStringLiteral("--output"), QStringLiteral("whole"),
                                   QStringLiteral("--report"), QStringLiteral("whole.jsonl")});
  // Status 1 comes from photo.tif and the six files that do not exist.
  EXPECT_EQ(whole.status, 1) << S(whole);
  const QMap<QString, QByteArray> expected = Contents(tree.File(QStringLiteral("whole")));
  EXPECT_EQ(expected.size(), 24) << S(whole);  // 4 x (1 + 2 + 3) pages
  const QList<QJsonObject> whole_report =
      ReportOf(ReadAllOf(tree.File(QStringLiteral("whole.jsonl"))));
  // One line per page, plus one line for each input that gave no page: 24 + 1 + 6.
  EXPECT_EQ(whole_report.size(), 24 + 1 + 6);

  for (const int count : {2, 3, 7}) {
    QByteArray reports;
    QMap<QString, QByteArray> union_of;
    for (int k = 1; k <= count; ++k) {
      const QString out = QStringLiteral("shard%1of%2").arg(k).arg(count);
      const Outcome run = Convert(common + QStringList{QStringLiteral("--shard"),
                                                       QStringLiteral("%1/%2").arg(k).arg(count),
                                                       QStringLiteral("--output"), out,
                                                       QStringLiteral("--report"), out + ".jsonl"});
      // Whether a shard fails depends on whether a failing input falls to it, so either status is
      // accepted.
      EXPECT_TRUE(run.status == 0 || run.status == 1) << S(run);
      const QMap<QString, QByteArray> mine = Contents(tree.File(out));
      for (auto it = mine.begin(); it != mine.end(); ++it) {
        // A key seen twice means two shards converted the same page.
        EXPECT_FALSE(union_of.contains(it.key())) << it.key().toStdString() << " twice";
        union_of.insert(it.key(), it.value());
      }
      reports += ReadAllOf(tree.File(out + ".jsonl"));
    }
    EXPECT_EQ(union_of, expected) << count;
    // The same lines but for the folders the JPEGs went to.
    QStringList shard_lines = Comparable(ReportOf(reports));
    for (QString& line : shard_lines) {
      // Output paths differ only by the shard's folder, so each is rewritten to /whole/ before
      // comparing.
      line.replace(QRegularExpression(QStringLiteral("/shard\\d+of\\d+/")),
                   QStringLiteral("/whole/"));
    }
    shard_lines.sort();
    EXPECT_EQ(shard_lines, Comparable(whole_report)) << count;
  }

  // More workers than inputs: an empty share is done work.
  const Outcome empty = Convert(
      {QStringLiteral("--shard"), QStringLiteral("2/1000"), QStringLiteral("scans/0/f0.tif")});
  EXPECT_EQ(empty.status, 0) << S(empty);
  EXPECT_TRUE(empty.err.contains(QStringLiteral("halcyra: no input falls to shard 2/1000.\n")))
      << S(empty);

  // Cases: K below 1, K above N, N of 0, no slash, three parts, letters, and a negative K. All are
  // usage errors with status 2.
  for (const char* wrong : {"0/2", "3/2", "1/0", "2", "1/2/3", "a/b", "-1/2"}) {
    const Outcome run =
        Convert({QStringLiteral("--shard"), QString::fromLatin1(wrong), QStringLiteral("scans")});
    EXPECT_EQ(run.status, 2) << wrong << S(run);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("--shard must be K/N with 1 <= K <= N, not '%1'.").arg(wrong)))
        << S(run);
  }
}

TEST_F(ConvertBatchTest, WrongListOrReportOptionsSayWhyAndConvertNothing) {
  Tiff(QStringLiteral("a.tif"));
  // Each case must be refused with status 2 and a message naming the problem.
  const struct {
    QStringList arguments;
    const char* says;
  } cases[] = {
      {{QStringLiteral("--null"), QStringLiteral("a.tif")}, "--null needs --files-from."},
      {{QStringLiteral("--files-from=")}, "--files-from needs a file, or - for standard input."},
      {{QStringLiteral("--report="), QStringLiteral("a.tif")}, "--report needs a file."},
      {{QStringLiteral("--shard")}, "Missing value after '--shard'."},
  };
  for (const auto& c : cases) {
    const Outcome run =
        Convert(QStringList{QStringLiteral("--output"), QStringLiteral("out")} + c.arguments);
    EXPECT_EQ(run.status, 2) << S(run);
    EXPECT_TRUE(run.err.contains(QStringLiteral("halcyra: ") + QLatin1String(c.says))) << S(run);
  }
  // No case may even create the output folder.
  EXPECT_FALSE(QFileInfo::exists(tree.File(QStringLiteral("out"))));
}

TEST_F(ConvertBatchTest, TheReportHasALinePerPageAndPerInputThatGaveNoneAndKeepsOddBytes) {
  Tiff(QStringLiteral("in/three.tif"), 3);
  WriteJpeg(tree.File(QStringLiteral("photo.tif")), 8, 8);
  TiffNamed("caf\xe9.tif");
  // Only a list gives a program the bytes of a name that is not UTF-8.
  tree.Write(QStringLiteral("odd-list"), "caf\xe9.tif\nnone.tif\n");
  Outcome run =
      Convert({QStringLiteral("--output"), QStringLiteral("out"), QStringLiteral("--report"),
               QStringLiteral("report.jsonl"), QStringLiteral("in"), QStringLiteral("photo.tif"),
               QStringLiteral("--files-from"), QStringLiteral("odd-list")});
  EXPECT_EQ(run.status, 1) << S(run);
  const QString out = tree.File(QStringLiteral("out/"));
  QList<QJsonObject> report = ReportOf(ReadAllOf(tree.File(QStringLiteral("report.jsonl"))));
  // Three pages, plus one line each for none.tif, photo.tif and the odd name.
  ASSERT_EQ(report.size(), 6) << S(run);
  // QJsonObject writes keys in sorted order, which is why the expected strings below run bytes,
  // input, …, reason.
  const auto text = [](const QJsonObject& line) {
    QJsonObject without = line;
    without.remove(QStringLiteral("seconds"));
    return QString::fromUtf8(QJsonDocument(without).toJson(QJsonDocument::Compact));
  };
  const QString base = tree.path() + QLatin1Char('/');
  // The report keeps the raw bytes of a non-UTF-8 name in base64, next to text where the bad byte
  // shows as U+FFFD.
  const QString odd_base64 =
      QString::fromLatin1((QFile::encodeName(tree.path()) + "/caf\xe9.tif").toBase64());
  const QString odd_jpeg_base64 =
      QString::fromLatin1((QFile::encodeName(tree.path()) + "/out/caf\xe9.jpg").toBase64());
  const qint64 jpeg_bytes = QFileInfo(out + QStringLiteral("three.jpg")).size();
  // An input that gave no page has null bytes, output and page, and 0 pages.
  EXPECT_EQ(text(report[0]),
            QStringLiteral("{\"bytes\":null,\"input\":\"%1none.tif\",\"outcome\":\"failed\","
                           "\"output\":null,\"page\":null,\"pages\":0,\"reason\":"
                           "\"no such file or folder\"}")
                .arg(base));
  for (int page = 1; page <= 3; ++page) {
    const QString jpeg =
        page == 1 ? QStringLiteral("three.jpg") : QStringLiteral("three_p%1.jpg").arg(page);
    // A converted page's reason is empty, and bytes is the size of the JPEG on disk.
    EXPECT_EQ(text(report[page]),
              QStringLiteral("{\"bytes\":%1,\"input\":\"%2in/three.tif\",\"outcome\":\"converted\","
                             "\"output\":\"%3\",\"page\":%4,\"pages\":3,\"reason\":\"\"}")
                  .arg(QFileInfo(out + jpeg).size())
                  .arg(base, out + jpeg)
                  .arg(page));
    EXPECT_TRUE(report[page].value(QStringLiteral("seconds")).isDouble());
  }
  // A file given by itself is taken as it is, and gave no page.
  EXPECT_EQ(text(report[4]),
            QStringLiteral("{\"bytes\":null,\"input\":\"%1photo.tif\",\"outcome\":\"failed\","
                           "\"output\":null,\"page\":null,\"pages\":0,\"reason\":"
                           "\"not a TIFF file: it is a JPEG image\"}")
                .arg(base));
  // A real JPEG of a 40 × 30 page exceeds 100 bytes, so the size check is not trivially met by an
  // empty file.
  EXPECT_GT(jpeg_bytes, 100);
  EXPECT_EQ(
      text(report[5]),
      QStringLiteral("{\"bytes\":%1,\"input\":\"%2caf\uFFFD.tif\",\"input_base64\":\"%3\","
                     "\"outcome\":\"converted\",\"output\":\"%4caf\uFFFD.jpg\","
                     "\"output_base64\":\"%5\",\"page\":1,\"pages\":1,\"reason\":\"\"}")
          .arg(std::filesystem::file_size((QFile::encodeName(out) + "caf\xe9.jpg").toStdString()))
          .arg(base, odd_base64, out, odd_jpeg_base64));
  // The bytes the report keeps name the files.
  EXPECT_EQ(::access(QByteArray::fromBase64(odd_jpeg_base64.toLatin1()).constData(), F_OK), 0);

  // Again, skipping what exists: each page says so.
  run = Convert({QStringLiteral("--output"), QStringLiteral("out"), QStringLiteral("--existing"),
                 QStringLiteral("skip"), QStringLiteral("--report"), QStringLiteral("report.jsonl"),
                 QStringLiteral("in/three.tif")});
  // Every page already exists, so nothing fails.
  EXPECT_EQ(run.status, 0) << S(run);
  report = ReportOf(ReadAllOf(tree.File(QStringLiteral("report.jsonl"))));
  // The report now holds three lines, so the file is rewritten by each run, not appended to.
  ASSERT_EQ(report.size(), 3) << S(run);
  // A skipped page still reports its existing JPEG and that file's size.
  EXPECT_EQ(text(report[2]),
            QStringLiteral("{\"bytes\":%1,\"input\":\"%2in/three.tif\",\"outcome\":\"skipped\","
                           "\"output\":\"%3three_p3.jpg\",\"page\":3,\"pages\":3,\"reason\":"
                           "\"its JPEGs exist\"}")
                .arg(QFileInfo(out + QStringLiteral("three_p3.jpg")).size())
                .arg(base, out));

  // A report that cannot be written stops the run before it converts anything.
  run = Convert({QStringLiteral("--output"), QStringLiteral("out2"), QStringLiteral("--report"),
                 QStringLiteral("no/such/folder/report.jsonl"), QStringLiteral("in")});
  // The report is checked first, so no page is converted when it cannot be opened.
  EXPECT_EQ(run.status, 1) << S(run);
  EXPECT_TRUE(run.err.contains(
      QStringLiteral("halcyra: cannot write the report %1no/such/folder/report.jsonl: ").arg(base)))
      << S(run);
  EXPECT_FALSE(QFileInfo::exists(tree.File(QStringLiteral("out2/three.jpg"))));
}

// The second page's last strip moved to the end of the file and cut there to its first 40 %, its
// byte count still stating the whole: the page splits, and its conversion fails.
void CutSecondPage(const QString& path) {
  // libtiff finds the strip's offset and byte count. The byte edits below then change only the
  // offset field.
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
  ASSERT_NE(tiff, nullptr);
  // Directory 1 is the second page.
  ASSERT_TRUE(TIFFSetDirectory(tiff, 1));
  const quint32 last = TIFFNumberOfStrips(tiff) - 1;
  const quint32 offset = static_cast<quint32>(TIFFGetStrileOffset(tiff, last));
  const quint32 size = static_cast<quint32>(TIFFGetStrileByteCount(tiff, last));
  TIFFClose(tiff);
  QByteArray bytes = ReadAllOf(path);
  // The parsing below reads little-endian values, which only an "II" file holds.
  ASSERT_TRUE(bytes.startsWith("II"));
  // Read from a copy of its own: the optimiser cannot tell a QByteArray's data from its
  // one-byte empty one, and warns of reads past it.
  const std::vector<char> raw(bytes.cbegin(), bytes.cend());
  const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(raw.data() + at); };
  const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(raw.data() + at); };
  // Byte 4 holds the first directory's offset.
  const qsizetype first = u32(4);
  // The next-directory offset follows the 2-byte entry count and the 12-byte entries. A first
  // directory at 8 with 10 entries has it at 8 + 2 + 120 = 130.
  const qsizetype second = u32(first + 2 + 12 * u16(first));
  qsizetype field = -1;
  for (int e = 0; e < u16(second); ++e) {
    const qsizetype entry = second + 2 + 12 * e;
    // Only a LONG StripOffsets entry is handled. With SHORT offsets `field` stays -1 and the
    // assert below stops the test.
    if (u16(entry) != TIFFTAG_STRIPOFFSETS || u16(entry + 2) != TIFF_LONG) continue;
    // One offset is held in the entry, more in an array it points to.
    field = u32(entry + 4) == 1 ? entry + 8 : u32(entry + 8) + 4 * qsizetype(last);
  }
  ASSERT_GT(field, 0);
  // The cut keeps `size * 2 / 5` bytes: 1000 becomes 400.
  ASSERT_GT(size, 20u);
  // The old file size is where the copied bytes begin, so it becomes the strip's new offset.
  const quint32 moved = static_cast<quint32>(bytes.size());
  bytes.append(bytes.mid(offset, size * 2 / 5));
  // The byte count is untouched, so a reader expects more bytes than the file holds past the new
  // offset.
  qToLittleEndian<quint32>(moved, bytes.data() + field);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

TEST_F(ConvertBatchTest, AFailedPageHasItsOwnLineWithTheFinalBoxsReason) {
  const QString cut = Tiff(QStringLiteral("cut.tif"), 2);
  // Page 1 is left intact; only page 2's last strip runs off the end of the file.
  CutSecondPage(cut);
  const Outcome run =
      Convert({QStringLiteral("--output"), QStringLiteral("out"), QStringLiteral("--report"),
               QStringLiteral("report.jsonl"), QStringLiteral("cut.tif")});
  EXPECT_EQ(run.status, 1) << S(run);
  const QList<QJsonObject> report = ReportOf(ReadAllOf(tree.File(QStringLiteral("report.jsonl"))));
  ASSERT_EQ(report.size(), 2) << S(run);
  // Page 1 still converts although page 2 of the same input fails.
  EXPECT_EQ(report[0].value(QStringLiteral("outcome")).toString(), QStringLiteral("converted"));
  EXPECT_EQ(report[0].value(QStringLiteral("output")).toString(),
            tree.File(QStringLiteral("out/cut.jpg")));
  EXPECT_EQ(report[1].value(QStringLiteral("page")).toInt(), 2);
  EXPECT_EQ(report[1].value(QStringLiteral("pages")).toInt(), 2);
  EXPECT_EQ(report[1].value(QStringLiteral("outcome")).toString(), QStringLiteral("failed"));
  EXPECT_TRUE(report[1].value(QStringLiteral("output")).isNull());
  // The words the run's own line gives for the page.
  const QString reason = report[1].value(QStringLiteral("reason")).toString();
  EXPECT_TRUE(reason.startsWith(QStringLiteral("the page's data is damaged: "))) << S(run);
  // The report reason and the run's own error line carry the same words.
  EXPECT_TRUE(run.err.contains(QStringLiteral("page 2: ") + reason)) << S(run);
  // A failed page leaves no JPEG behind.
  EXPECT_FALSE(QFileInfo::exists(tree.File(QStringLiteral("out/cut_p2.jpg"))));
}

// Runs killed at random moments, each started again with --existing skip, end with exactly the
// JPEGs of a run never stopped; after each kill every JPEG there is whole and final.
TEST_F(ConvertBatchTest, RunsKilledAtRandomMomentsAndStartedAgainEndWithTheUninterruptedRunsJpegs) {
  QByteArray list;
  // 300 inputs in ten folders, with numbers zero-padded so names sort by number. At 1 to 3 pages
  // each, 100 × (1 + 2 + 3) = 600 JPEGs. Gray and RGB alternate, and widths run 64 to 70.
  for (int i = 0; i < 300; ++i) {
    const QString name =
        QStringLiteral("in/%1/s%2.tif").arg(i % 10).arg(i, 3, 10, QLatin1Char('0'));
    Tiff(name, 1 + i % 3, i % 2 == 0 ? FixturePage::kRgb : FixturePage::kGray, 64 + i % 7);
    list += name.toUtf8() + '\n';
  }
  tree.Write(QStringLiteral("list"), list);
  const QStringList common{QStringLiteral("--files-from"), QStringLiteral("list"),
                           QStringLiteral("--jobs"), QStringLiteral("2")};
  QElapsedTimer clock;
  // The reference run is timed so the kill moments scale with this machine's speed.
  clock.start();
  const Outcome reference =
      Convert(common + QStringList{QStringLiteral("--output"), QStringLiteral("reference"),
                                   QStringLiteral("--report"), QStringLiteral("reference.jsonl")});
  ASSERT_EQ(reference.status, 0) << S(reference);
  const QMap<QString, QByteArray> expected = Contents(tree.File(QStringLiteral("reference")));
  ASSERT_EQ(expected.size(), 600);

  // The seed is random each run and printed with every failure, so a failing run can be repeated.
  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  // Moments within the first third of a whole run: each run started again goes further.
  const int whole_run = static_cast<int>(clock.elapsed());
  // A 3000 ms run gives kills between 150 and 1000 ms. A 100 ms run gives 5 to 60 ms. The lower
  // bound never exceeds the upper, since whole/20 ≤ whole/3.
  std::uniform_int_distribution<int> moment(whole_run / 20, std::max(whole_run / 3, 60));
  const QStringList resumed =
      common + QStringList{QStringLiteral("--output"),   QStringLiteral("out"),
                           QStringLiteral("--existing"), QStringLiteral("skip"),
                           QStringLiteral("--report"),   QStringLiteral("report.jsonl")};
  int cut_short = 0;  // kills that came before the run's end
  for (int attempt = 0; attempt < 6; ++attempt) {
    QProcess process;
    Prepare(process);
    process.start(QStringLiteral(HALCYRA_PROGRAM),
                  QStringList{QStringLiteral("--convert")} + resumed);
    ASSERT_TRUE(process.waitForStarted());
    const int after = moment(random);
    QThread::msleep(after);
    // Half the time no chance to clean up at all.
    if (attempt % 2 == 0) {
      process.kill();
    } else {
      process.terminate();
    }
    process.waitForFinished(60000);
    // Hidden files are included, so a temporary file left under any name has no reference hash and
    // fails the check below.
    const QMap<QString, QByteArray> now = Contents(tree.File(QStringLiteral("out")));
    // Fewer files than the reference means the kill landed before the run had finished.
    if (now.size() < expected.size()) ++cut_short;
    for (auto it = now.begin(); it != now.end(); ++it) {
      // A key missing from the reference yields an empty value, so any extra or partial file
      // fails.
      EXPECT_EQ(it.value(), expected.value(it.key()))
          << "seed " << seed << ", killed after " << after << " ms: " << it.key().toStdString();
    }
    // Whatever the report holds is whole lines.
    const QByteArray report = ReadAllOf(tree.File(QStringLiteral("report.jsonl")));
    EXPECT_TRUE(report.isEmpty() || report.endsWith('\n')) << "seed " << seed;
    // Each output a report line names must already be in the folder. A page is never reported
    // before its JPEG is in place.
    for (const QJsonObject& line : ReportOf(report)) {
      const QString output = line.value(QStringLiteral("output")).toString();
      // Lines without an output, as for a failed input, have nothing to check.
      if (output.isEmpty()) continue;
      EXPECT_TRUE(now.contains(QDir(tree.File(QStringLiteral("out"))).relativeFilePath(output)))
          << "seed " << seed << ": " << output.toStdString();
    }
  }
  EXPECT_GT(cut_short, 0) << "seed " << seed << ": every kill came after the run had ended";
  // The final run is not killed and must complete the set.
  const Outcome last = Convert(resumed);
  EXPECT_EQ(last.status, 0) << S(last);
  EXPECT_EQ(Contents(tree.File(QStringLiteral("out"))), expected) << "seed " << seed;
  // The last run's report accounts for every page: converted by it, or skipped as delivered
  // before, with the same JPEG.
  const auto accounts = [&](const QString& report, const QString& folder) {
    QMap<QString, QString> pages;
    for (const QJsonObject& line : ReportOf(ReadAllOf(tree.File(report)))) {
      const QString key = line.value(QStringLiteral("input")).toString() + QLatin1Char('#') +
                          QString::number(line.value(QStringLiteral("page")).toInt());
      EXPECT_FALSE(pages.contains(key)) << key.toStdString() << " twice";
      pages.insert(key, QDir(tree.File(folder))
                                .relativeFilePath(line.value(QStringLiteral("output")).toString()) +
                            QLatin1Char(' ') +
                            QString::number(line.value(QStringLiteral("bytes")).toInteger()));
    }
    return pages;
  };
  const QMap<QString, QString> reference_pages =
      accounts(QStringLiteral("reference.jsonl"), QStringLiteral("reference"));
  EXPECT_EQ(reference_pages.size(), 600);
  const QMap<QString, QString> last_pages =
      accounts(QStringLiteral("report.jsonl"), QStringLiteral("out"));
  QStringList differences;
  // Reference pages missing from the last report show as "none"; later, pages only in the last
  // report show as "extra". Only the first five are printed.
  for (auto it = reference_pages.begin(); it != reference_pages.end(); ++it) {
    if (last_pages.value(it.key()) != it.value()) {
      differences.append(it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" / ") +
                         last_pages.value(it.key(), QStringLiteral("none")));
    }
  }
  for (auto it = last_pages.begin(); it != last_pages.end(); ++it) {
    if (!reference_pages.contains(it.key()))
      differences.append(it.key() + QStringLiteral(": extra"));
  }
  EXPECT_EQ(differences.size(), 0)
      << "seed " << seed << ": " << differences.mid(0, 5).join(QLatin1Char('\n')).toStdString();
}

// GNU parallel as the engine: one process per input with -j2, and two shard workers; either
// way the outputs and reports together are one run's.
TEST_F(ConvertBatchTest, GnuParallelWithTwoJobsOrTwoShardsGivesOneRunsOutputsAndReport) {
  // A missing GNU parallel fails the test, not skips it, so the check cannot pass unnoticed.
  if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty()) {
    GTEST_FAIL() << "GNU parallel is not installed (scripts/install-deps.sh --test)";
  }
  QByteArray list;
  // `i % 3` over 0 to 15 gives six files of 1 page, five of 2 and five of 3: 6 + 10 + 15 = 31
  // JPEGs.
  for (int i = 0; i < 16; ++i) {
    const QString name = QStringLiteral("batch/f%1.tif").arg(i, 2, 10, QLatin1Char('0'));
    Tiff(name, 1 + i % 3);
    list += name.toUtf8() + '\n';
  }
  WriteJpeg(tree.File(QStringLiteral("batch/photo.tif")), 8, 8);
  list += "batch/photo.tif\nbatch/gone.tif\n";
  tree.Write(QStringLiteral("list"), list);
  tree.Mkdir(QStringLiteral("reports-j2"));
  tree.Mkdir(QStringLiteral("reports-shards"));

  const Outcome single = Convert({QStringLiteral("--files-from"), QStringLiteral("list"),
                                  QStringLiteral("--output"), QStringLiteral("single"),
                                  QStringLiteral("--report"), QStringLiteral("single.jsonl")});
  // photo.tif and gone.tif make this run end with status 1.
  EXPECT_EQ(single.status, 1) << S(single);
  const QMap<QString, QByteArray> expected = Contents(tree.File(QStringLiteral("single")));
  EXPECT_EQ(expected.size(), 31);  // 6 x 1 + 5 x 2 + 5 x 3 pages
  QStringList expected_report =
      Comparable(ReportOf(ReadAllOf(tree.File(QStringLiteral("single.jsonl")))));
  // Every engine's paths are rewritten to one /out/ folder name, so all reports compare as text.
  for (QString& line : expected_report)
    line.replace(QStringLiteral("/single/"), QStringLiteral("/out/"));
  expected_report.sort();

  const QString program = QStringLiteral(HALCYRA_PROGRAM);
  // One process per list line (`::::` reads the list file), with `{}` the line. `{#}` is the job
  // number, so each process writes its own report file.
  const Outcome j2 = Parallel(
      {QStringLiteral("-j2"), program, QStringLiteral("--convert"), QStringLiteral("--jobs"),
       QStringLiteral("1"), QStringLiteral("--output"), QStringLiteral("j2/out"),
       QStringLiteral("--report"), QStringLiteral("reports-j2/{#}.jsonl"), QStringLiteral("{}"),
       QStringLiteral("::::"), QStringLiteral("list")});
  // parallel's status is the count of jobs that failed: the JPEG under a TIFF name and the gone
  // file.
  EXPECT_EQ(j2.status, 2) << S(j2);
  // `:::` supplies 1 and 2, giving --shard 1/2 and 2/2 writing one output folder. Each shard names
  // its report after its number.
  const Outcome shards =
      Parallel({QStringLiteral("-j2"), program, QStringLiteral("--convert"),
                QStringLiteral("--shard"), QStringLiteral("{}/2"), QStringLiteral("--files-from"),
                QStringLiteral("list"), QStringLiteral("--existing"), QStringLiteral("skip"),
                QStringLiteral("--output"), QStringLiteral("shards/out"),
                QStringLiteral("--report"), QStringLiteral("reports-shards/{}.jsonl"),
                QStringLiteral(":::"), QStringLiteral("1"), QStringLiteral("2")});
  // The two failing inputs may fall to one shard or to both.
  EXPECT_TRUE(shards.status == 1 || shards.status == 2) << S(shards);
  for (const QString& engine : {QStringLiteral("j2"), QStringLiteral("shards")}) {
    EXPECT_EQ(Contents(tree.File(engine + QStringLiteral("/out"))), expected)
        << engine.toStdString();
    QByteArray reports;
    // Every report file the engine wrote is joined before comparing.
    QDirIterator it(tree.File(QStringLiteral("reports-") + engine), {QStringLiteral("*.jsonl")},
                    QDir::Files);
    while (it.hasNext()) reports += ReadAllOf(it.next());
    QStringList lines = Comparable(ReportOf(reports));
    for (QString& line : lines)
      line.replace(QStringLiteral("/") + engine + QStringLiteral("/out/"), QStringLiteral("/out/"));
    lines.sort();
    EXPECT_EQ(lines, expected_report) << engine.toStdString();
  }
  // Exactly one report per shard.
  EXPECT_EQ(QDir(tree.File(QStringLiteral("reports-shards"))).entryList(QDir::Files).size(), 2);
}

}  // namespace
}  // namespace halcyra::test
