#include "convert/tool_invocation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdlib>

#include "support/temp_dir.h"
#include "sys/runtime_error.h"
#include "sys/shell_open.h"

namespace halcyra {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

struct stat StatOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st;
}

// Each test works in a TEMP of its own, whose path holds characters a shell would act on.
class ToolInvocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("TEMP")) old_temp_ = old;
    temp_ = root_.Mkdir(QStringLiteral("it's $(x) `y` é"));
    ASSERT_EQ(::chmod(QFile::encodeName(temp_).constData(), 0700), 0);
    ::setenv("TEMP", QFile::encodeName(temp_).constData(), 1);
  }
  void TearDown() override {
    if (old_temp_.isEmpty()) {
      ::unsetenv("TEMP");
    } else {
      ::setenv("TEMP", old_temp_.constData(), 1);
    }
  }
  QString InTemp(const QString& name) const { return temp_ + QLatin1Char('/') + name; }

  test::TempDir root_;
  QString temp_;
  QByteArray old_temp_;
};

TEST(ToolQuotingTest, QuotesForThePosixShell) {
  EXPECT_EQ(ShellQuote(QStringLiteral("a b")), QStringLiteral("'a b'"));
  EXPECT_EQ(ShellQuote(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
  EXPECT_EQ(ShellQuote(QString()), QStringLiteral("''"));
}

TEST(ToolQuotingTest, EveryTextReachesTheShellUnchanged) {
  const QString texts[] = {
      QStringLiteral("$(touch PWNED)'; rm -rf x; '.tif"),
      QStringLiteral("`touch PWNED` \"q\" \\ $HOME * ?"),
      QStringLiteral("-x.tif"),
      QStringLiteral("Ærøskøbing ñ 東京.tif"),
      QStringLiteral("'''"),
  };
  for (const QString& text : texts) {
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("printf %s ") + ShellQuote(text)});
    ASSERT_TRUE(shell.waitForFinished(-1));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), text);
  }
}

TEST_F(ToolInvocationTest, CommandLinesQuoteEveryPath) {
  const QString t = ShellQuote(temp_);
  EXPECT_EQ(SplitCommand(QStringLiteral("/w/staged.tif"), QStringLiteral("/w/quenfield")),
            ShellQuote(InTemp(QStringLiteral("tiffsplit"))) +
                QStringLiteral(" '/w/staged.tif' '/w/quenfield'"));
  EXPECT_EQ(ConvertCommand(QStringLiteral("/w/p.tif"), 1),
            ShellQuote(InTemp(QStringLiteral("nconvert"))) +
                QStringLiteral(" -q 1 -out jpeg '/w/p.tif'"));
  EXPECT_EQ(ConvertArguments(QStringLiteral("/w/p.tif"), 100),
            QStringLiteral(" -q 100 -out jpeg '/w/p.tif'"));
  EXPECT_TRUE(QuotedToolPath(kNconvertTool).startsWith(t.chopped(1)));
}

TEST_F(ToolInvocationTest, ScriptHasTwoLfLinesCommandThenMarkerRemoval) {
  WriteBatch(kConvertScript, BatchText(QStringLiteral("true")));
  const QByteArray text = ReadAll(InTemp(kConvertScript));
  EXPECT_EQ(text, "true\nrm -f -- " + ShellQuote(InTemp(kMarkerName)).toUtf8() + "\n");
  EXPECT_FALSE(text.contains('\r'));
}

TEST_F(ToolInvocationTest, MarkerHoldsTheProductName) {
  WriteMarker();
  EXPECT_TRUE(MarkerExists());
  EXPECT_EQ(ReadAll(InTemp(kMarkerName)), QByteArray("Halcyra Software\n"));
}

TEST_F(ToolInvocationTest, EmbeddedToolsAreTheBuiltConverterAndSplitter) {
  const QString build = QString::fromLocal8Bit(std::getenv("HALCYRA_BUILD_DIR"));
  ASSERT_FALSE(build.isEmpty());
  EXPECT_EQ(LoadTool(kNconvertTool),
            ReadAll(build + QStringLiteral("/tools/page_converter/nconvert")));
  EXPECT_EQ(LoadTool(kTiffsplitTool),
            ReadAll(build + QStringLiteral("/tools/page_splitter/page_splitter")));
  EXPECT_THROW(LoadTool(QStringLiteral("zlib1.dll")), RuntimeError);
}

TEST_F(ToolInvocationTest, ExtractWritesMissingToolsPrivateAndExecutable) {
  ExtractTools();
  for (const QString& tool : {kNconvertTool, kTiffsplitTool}) {
    EXPECT_EQ(ReadAll(InTemp(tool)), LoadTool(tool));
    EXPECT_EQ(StatOf(InTemp(tool)).st_mode & 0777, 0700u);
  }
  EXPECT_EQ(QDir(temp_).entryList(QDir::Files).size(), 2);  // no temporary left over
}

TEST_F(ToolInvocationTest, IdenticalToolIsKeptAnythingElseIsReplaced) {
  ExtractTool(kNconvertTool, "same bytes");
  const ino_t kept = StatOf(InTemp(kNconvertTool)).st_ino;
  ExtractTool(kNconvertTool, "same bytes");
  EXPECT_EQ(StatOf(InTemp(kNconvertTool)).st_ino, kept);

  // A planted program of the same size but other bytes, and a planted link.
  root_.Write(QStringLiteral("target"), "keep me");
  ASSERT_TRUE(QFile::link(root_.File(QStringLiteral("target")), InTemp(kTiffsplitTool)));
  ExtractTool(kTiffsplitTool, "real tool");
  ExtractTool(kNconvertTool, "sane bytes");
  EXPECT_EQ(ReadAll(InTemp(kNconvertTool)), QByteArray("sane bytes"));
  EXPECT_TRUE(S_ISREG(StatOf(InTemp(kTiffsplitTool)).st_mode));
  EXPECT_EQ(ReadAll(InTemp(kTiffsplitTool)), QByteArray("real tool"));
  EXPECT_EQ(ReadAll(root_.File(QStringLiteral("target"))), QByteArray("keep me"));
}

TEST_F(ToolInvocationTest, RunToolBatchReturnsWhenTheMarkerIsGone) {
  WriteMarker();
  RunToolBatch(kSplitScript, QStringLiteral("echo ran > ") + ShellQuote(InTemp("out.txt")));
  EXPECT_FALSE(MarkerExists());
  EXPECT_EQ(ReadAll(InTemp(QStringLiteral("out.txt"))), QByteArray("ran\n"));
}

TEST_F(ToolInvocationTest, ScriptEndingWithTheMarkerStillThereIsAFailure) {
  WriteMarker();
  // The tool kills its script before the marker line runs.
  try {
    RunToolBatch(kConvertScript, QStringLiteral("kill -9 $$"));
    FAIL() << "no failure";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.description(),
              QStringLiteral("The script nconvert.sh ended before nconvert had finished its work"));
  }
  EXPECT_FALSE(MarkerExists());
}

TEST_F(ToolInvocationTest, ToolRunningPastTheLimitIsStoppedAndReported) {
  WriteMarker();
  WaitControl control;
  control.time_limit = std::chrono::milliseconds(50);
  try {
    RunToolBatch(kSplitScript, QStringLiteral("sleep 600"), &control);
    FAIL() << "no failure";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.description(),
              QStringLiteral("tiffsplit did not finish within 50 ms and was stopped"));
  }
  EXPECT_FALSE(MarkerExists());
}

TEST_F(ToolInvocationTest, RemoveToolsDeletesToolsAndScriptsOnly) {
  for (const QString& name : ToolFileNames())
    root_.Write(QDir(root_.path()).relativeFilePath(InTemp(name)));
  WriteMarker();
  RemoveTools();
  EXPECT_EQ(QDir(temp_).entryList(QDir::Files), QStringList{kMarkerName});
}

TEST(ToolReasonTest, TakesTheFirstLineThatSaysSomething) {
  EXPECT_EQ(
      ToolReason(QStringLiteral("\n  \n/t/staged.tif: Not a TIFF or MDI file\n"
                                "tiffsplit: Error: Could not open /t/staged.tif\n\nusage: x\n")),
      QStringLiteral("/t/staged.tif: Not a TIFF or MDI file"));
  EXPECT_EQ(ToolReason(QString()), QString());
}

}  // namespace
}  // namespace halcyra
