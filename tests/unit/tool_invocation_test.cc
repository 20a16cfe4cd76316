/*
 * Tests for the layer that runs the page splitter and converter. They cover quoting text for the
 * POSIX shell, building each tool's command, writing the embedded tools into TEMP, and running
 * them through RunToolBatch, ToolWorker and BatchRun. They also cover reading a run's result with
 * ToolReason, RunAgainAtTurn and ForLackOfSpace. Fixture tests point TEMP at a fresh folder whose
 * name holds a quote, command substitution, backticks and a non-ASCII letter, and they restore the
 * variable afterwards. Runs use shell scripts installed under a tool's name, which log process ids
 * or touch marker files so a test can see which process served which request. RecordingSteps
 * stands in for the job's step runner.
 */
#include "convert/tool_invocation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "convert/batch_run.h"
#include "support/serving_script.h"
#include "support/temp_dir.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/shell_open.h"

namespace halcyra {
namespace {

// Returns the whole file. If the file cannot be opened, it records a non-fatal failure and returns
// an empty array, so the test goes on.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

// Uses lstat rather than stat, so a symbolic link is reported as the link itself. On failure it
// records a non-fatal failure and returns the zeroed struct.
struct stat StatOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st;
}

// Each test works in a TEMP of its own, whose path holds characters a shell would act on.
class ToolInvocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The prior value is saved so TearDown can restore it. An unset TEMP leaves old_temp_ empty.
    if (const char* old = std::getenv("TEMP")) old_temp_ = old;
    temp_ = root_.Mkdir(QStringLiteral("it's $(x) `y` é"));
    // Set-up fails if the folder cannot be made owner-only, so no test runs under other
    // permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(temp_).constData(), 0700), 0);
    ::setenv("TEMP", QFile::encodeName(temp_).constData(), 1);
  }
  void TearDown() override {
    // An empty saved value, whether TEMP was unset or set to the empty string, ends with TEMP
    // unset.
    if (old_temp_.isEmpty()) {
      ::unsetenv("TEMP");
    } else {
      ::setenv("TEMP", old_temp_.constData(), 1);
    }
  }
  QString InTemp(const QString& name) const { return temp_ + QLatin1Char('/') + name; }

  // Owns the folder tree; temp_ is made inside it.
  test::TempDir root_;
  QString temp_;
  // TEMP as it was before SetUp, empty when it had no value.
  QByteArray old_temp_;
};

// Each text is wrapped in single quotes. An embedded quote becomes a close, an escaped quote and a
// reopen, so it's gives 'it'\''s'. An empty text still gives one quoted empty word.
TEST(ToolQuotingTest, QuotesForThePosixShell) {
  EXPECT_EQ(ShellQuote(QStringLiteral("a b")), QStringLiteral("'a b'"));
  EXPECT_EQ(ShellQuote(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
  EXPECT_EQ(ShellQuote(QString()), QStringLiteral("''"));
}

// Round trip: each quoted text is passed to sh -c as printf's operand and must print back
// unchanged. This shows that expansion, globbing, word splitting, a leading dash and multibyte
// letters all reach the shell as one literal word.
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
    // A timeout of -1 waits without limit.
    ASSERT_TRUE(shell.waitForFinished(-1));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), text);
  }
}

// A step runner that records the lines it ran and reports failures as the job's trap would.
struct RecordingSteps {
  // The number of every step handed to the runner, in call order, including steps that failed.
  std::vector<int> lines;
  // The number and description of each step that threw RuntimeError.
  std::vector<std::pair<int, QString>> failures;
  // The lambda captures this, so the RecordingSteps must outlive every use of the runner. Any
  // exception other than RuntimeError is not caught and propagates out of the runner.
  StepRunner Runner() {
    return [this](int line, const std::function<void()>& step) {
      lines.push_back(line);
      try {
        step();
        return true;
      } catch (const RuntimeError& error) {
        failures.emplace_back(line, error.description());
        return false;
      }
    };
  }
};

// The tool's path is built from the folder and quoted as one word, and then each argument is
// quoted. Only the splitter command adds a redirect that sends stdout and stderr into its output
// file. The quality appears as a plain decimal, as both 1 and 100 show.
TEST_F(ToolInvocationTest, CommandLinesQuoteEveryPath) {
  const QString t = ShellQuote(temp_);
  EXPECT_EQ(ToolCommandLine(
                temp_, SplitCommand(QStringLiteral("/w/staged.tif"), QStringLiteral("/w/quenfield"),
                                    QStringLiteral("/w/it's.txt"))),
            ShellQuote(InTemp(QStringLiteral("tiffsplit"))) +
                QStringLiteral(" '/w/staged.tif' '/w/quenfield' >'/w/it'\\''s.txt' 2>&1"));
  EXPECT_EQ(ToolCommandLine(temp_, ConvertCommand(QStringLiteral("/w/p.tif"), 1)),
            ShellQuote(InTemp(QStringLiteral("nconvert"))) +
                QStringLiteral(" -q 1 -out jpeg '/w/p.tif'"));
  EXPECT_EQ(ConvertCommand(QStringLiteral("/w/p.tif"), 100).arguments,
            QStringLiteral(" -q 100 -out jpeg '/w/p.tif'"));
  // t.chopped(1) drops the closing quote, so this checks that the quoted tool path begins with the
  // quoted folder.
  EXPECT_TRUE(QuotedToolPath(temp_, kNconvertTool).startsWith(t.chopped(1)));
}

// args keeps the raw, unquoted arguments in order, and output is where the tool's output goes. For
// the converter command, output stays empty.
TEST_F(ToolInvocationTest, CommandsCarryTheirArgumentsAndWhereTheToolWrites) {
  const ToolCommand split = SplitCommand(QStringLiteral("/w/it's.tif"), QStringLiteral("/w/q"),
                                         QStringLiteral("/w/report.txt"));
  EXPECT_EQ(split.args, QStringList({QStringLiteral("/w/it's.tif"), QStringLiteral("/w/q")}));
  EXPECT_EQ(split.output, QStringLiteral("/w/report.txt"));
  const ToolCommand convert = ConvertCommand(QStringLiteral("/w/p 1.tif"), 7);
  EXPECT_EQ(convert.args,
            QStringList({QStringLiteral("-q"), QStringLiteral("7"), QStringLiteral("-out"),
                         QStringLiteral("jpeg"), QStringLiteral("/w/p 1.tif")}));
  EXPECT_TRUE(convert.output.isEmpty());
}

// Each script is installed as "tool" and run through the convert batch script. The status is the
// exit code, or 128 plus the signal number for a killed process (137 for kill -9). It is empty
// when the interpreter is missing, and finished must be true exactly when there is a status.
TEST_F(ToolInvocationTest, RunKeepsTheToolsExitStatusOrNoneWhenItCouldNotStart) {
  const struct {
    QByteArray tool;
    std::optional<int> status;
  } cases[] = {
      {test::ServingScript("exit 0"), 0},
      {test::ServingScript("exit 3"), 3},
      {test::ServingScript("kill -9 $$"), 128 + 9},  // the tool's process killed
      {"#!/no/such/interpreter\n", std::nullopt},    // never started
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool.toStdString());
    ExtractTool(temp_, QStringLiteral("tool"), c.tool);
    WaitControl control;
    RecordingSteps steps;
    const ToolRun run =
        RunToolBatch(temp_, kConvertScript, {QStringLiteral("tool"), QString(), {"x"}, QString()},
                     control, {1, 2, 3, 4, 5, 6, 7}, steps.Runner());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.finished, c.status.has_value());
  }
}

// HALCYRA_BUILD_DIR must name the build tree. Each embedded tool must match, byte for byte, the
// binary built there. Loading a name that is not one of the tools throws RuntimeError.
TEST_F(ToolInvocationTest, EmbeddedToolsAreTheBuiltConverterAndSplitter) {
  const QString build = QString::fromLocal8Bit(std::getenv("HALCYRA_BUILD_DIR"));
  ASSERT_FALSE(build.isEmpty());
  EXPECT_EQ(LoadTool(kNconvertTool),
            ReadAll(build + QStringLiteral("/tools/page_converter/nconvert")));
  EXPECT_EQ(LoadTool(kTiffsplitTool),
            ReadAll(build + QStringLiteral("/tools/page_splitter/page_splitter")));
  EXPECT_THROW(LoadTool(QStringLiteral("zlib1.dll")), RuntimeError);
}

// Two steps are recorded per tool, four in all. Each tool ends up holding its loaded bytes with
// mode 0700, and the folder holds exactly those two files.
TEST_F(ToolInvocationTest, ExtractWritesBothToolsPrivateAndExecutableOnTheirLines) {
  RecordingSteps steps;
  ExtractTools(temp_, LoadTool, steps.Runner());
  EXPECT_EQ(steps.lines, (std::vector<int>{108, 110, 112, 114}));
  for (const QString& tool : {kNconvertTool, kTiffsplitTool}) {
    EXPECT_EQ(ReadAll(InTemp(tool)), LoadTool(tool));
    EXPECT_EQ(StatOf(InTemp(tool)).st_mode & 0777, 0700u);
  }
  EXPECT_EQ(QDir(temp_).entryList(QDir::Files).size(), 2);  // no temporary left over
}

// The splitter's loader throws, while the converter's returns bytes. Only the splitter's load step
// fails, its write step is never called, and its existing file keeps its content. The converter is
// still written.
TEST_F(ToolInvocationTest, FailedLoadLeavesAGoodToolAlone) {
  ExtractTool(temp_, kTiffsplitTool, "good tool");
  RecordingSteps steps;
  ExtractTools(
      temp_,
      [](const QString& tool) -> QByteArray {
        if (tool == kTiffsplitTool) throw RuntimeError(kOutOfMemory);
        return "converter";
      },
      steps.Runner());
  // The write of a tool whose load failed does not run at all.
  EXPECT_EQ(steps.lines, (std::vector<int>{108, 110, 112}));
  ASSERT_EQ(steps.failures.size(), 1u);
  // The failure is on the third recorded step, the splitter's load.
  EXPECT_EQ(steps.failures[0].first, 112);
  EXPECT_EQ(ReadAll(InTemp(kTiffsplitTool)), QByteArray("good tool"));
  EXPECT_EQ(ReadAll(InTemp(kNconvertTool)), QByteArray("converter"));
}

// Writing the same bytes again keeps the same inode, so an identical tool is left in place rather
// than rewritten.
TEST_F(ToolInvocationTest, IdenticalToolIsKeptAnythingElseIsReplaced) {
  ExtractTool(temp_, kNconvertTool, "same bytes");
  const ino_t kept = StatOf(InTemp(kNconvertTool)).st_ino;
  ExtractTool(temp_, kNconvertTool, "same bytes");
  EXPECT_EQ(StatOf(InTemp(kNconvertTool)).st_ino, kept);

  // A planted program of the same size but other bytes, and a planted link.
  root_.Write(QStringLiteral("target"), "keep me");
  // The splitter's name is made a symbolic link to a file outside TEMP. Extraction must leave a
  // regular file under that name and must not touch the link's target.
  ASSERT_TRUE(QFile::link(root_.File(QStringLiteral("target")), InTemp(kTiffsplitTool)));
  ExtractTool(temp_, kTiffsplitTool, "real tool");
  // "sane bytes" is the same length as "same bytes" with one letter changed, so matching the size
  // is not enough to keep the old file.
  ExtractTool(temp_, kNconvertTool, "sane bytes");
  EXPECT_EQ(ReadAll(InTemp(kNconvertTool)), QByteArray("sane bytes"));
  EXPECT_TRUE(S_ISREG(StatOf(InTemp(kTiffsplitTool)).st_mode));
  EXPECT_EQ(ReadAll(InTemp(kTiffsplitTool)), QByteArray("real tool"));
  EXPECT_EQ(ReadAll(root_.File(QStringLiteral("target"))), QByteArray("keep me"));
}

// A "tool" that is a shell script, for runs whose outcome a test chooses.
class ToolRunTest : public ToolInvocationTest {
 protected:
  ToolRun Run(const QByteArray& script, WaitControl& control, RecordingSteps& steps) {
    // Installs the script as the converter, then runs one convert of in.tif at quality 85 with
    // seven step numbers.
    ExtractTool(temp_, kNconvertTool, test::ServingScript(script));
    return RunToolBatch(temp_, kConvertScript, ConvertCommand(InTemp("in.tif"), 85), control,
                        {194, 196, 198, 200, 202, 204, 206}, steps.Runner());
  }
};

TEST_F(ToolRunTest, RunReturnsWhenTheToolAnswersWithWhatItSaid) {
  WaitControl control;
  RecordingSteps steps;
  // The script writes its arguments to out.txt and one line to stderr, then exits 1. The reason
  // taken is that stderr line, and a nonzero exit is not a step failure.
  const ToolRun run = Run(
      "echo \"$@\" > \"$(dirname \"$0\")/out.txt\"; echo 'bad page' >&2; exit 1", control, steps);
  EXPECT_TRUE(run.finished);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.reason, QStringLiteral("bad page"));
  // The path of in.tif arrives as one argument even though the folder's name holds spaces and
  // quotes.
  EXPECT_EQ(ReadAll(InTemp(QStringLiteral("out.txt"))),
            "-q 85 -out jpeg " + InTemp("in.tif").toUtf8() + "\n");
  EXPECT_EQ(steps.lines, (std::vector<int>{194, 196, 198, 200, 202, 204, 206}));
  EXPECT_TRUE(steps.failures.empty());
}

// The script is installed directly instead of through Run, because its interpreter line names no
// real program.
TEST_F(ToolRunTest, ToolThatCannotBeStartedIsAFailureOnTheWaitLine) {
  WaitControl control;
  RecordingSteps steps;
  ExtractTool(temp_, kNconvertTool, "#!/no/such/interpreter\n");
  const ToolRun run = RunToolBatch(temp_, kConvertScript, ConvertCommand(InTemp("in.tif"), 85),
                                   control, {194, 196, 198, 200, 202, 204, 206}, steps.Runner());
  EXPECT_FALSE(run.finished);
  ASSERT_EQ(steps.failures.size(), 1u);
  // The sixth step number, the step that waits for the tool.
  EXPECT_EQ(steps.failures[0].first, 204);
  EXPECT_TRUE(
      steps.failures[0].second.startsWith(QStringLiteral("nconvert could not be started: ")))
      << steps.failures[0].second.toStdString();
}

// With a 50 ms limit the sleeping tool is stopped. The run is not finished but timed out, and its
// one failure falls on the same step as a failed start, with the limit written in milliseconds.
TEST_F(ToolRunTest, ToolRunningPastTheLimitIsStoppedAndReported) {
  WaitControl control;
  control.time_limit = std::chrono::milliseconds(50);
  RecordingSteps steps;
  const ToolRun run = Run("sleep 600", control, steps);
  EXPECT_FALSE(run.finished);
  EXPECT_TRUE(run.timed_out);
  ASSERT_EQ(steps.failures.size(), 1u);
  EXPECT_EQ(steps.failures[0],
            std::make_pair(204, QStringLiteral("nconvert did not finish within 50 ms and was "
                                               "stopped")));
}

TEST_F(ToolRunTest, OneProcessServesRunAfterRunAndAKilledOneIsReplacedForTheNext) {
  // The script appends its process id to pids on each request. $5 is the input path, so a request
  // for "kill" makes the serving process kill itself.
  ExtractTool(temp_, kNconvertTool,
              test::ServingScript("echo $$ >>\"$(dirname \"$0\")/pids\"\n"
                                  "case \"$5\" in *kill*) kill -9 $$ ;; esac"));
  WaitControl control;
  auto worker = std::make_shared<ToolWorker>(InTemp(kNconvertTool), temp_, control);
  std::vector<std::optional<int>> statuses;
  for (const char* name : {"a", "b", "kill", "c"}) {
    BatchRun run(temp_, kConvertScript, worker, control);
    ASSERT_TRUE(run.Start(ConvertCommand(InTemp(QLatin1String(name)), 85)));
    run.Wait();
    statuses.push_back(run.result().status);
  }
  // Only the killed request reports 128 + 9; the request after it succeeds.
  EXPECT_EQ(statuses, (std::vector<std::optional<int>>{0, 0, 128 + 9, 0}));
  const QList<QByteArray> pids = ReadAll(InTemp(QStringLiteral("pids"))).split('\n');
  // At least four entries, because splitting on the final newline leaves an empty last entry.
  ASSERT_GE(pids.size(), 4);
  // a, b and kill share one process, so the worker keeps it between runs. c gets a new process
  // after the kill.
  EXPECT_EQ(pids[0], pids[1]);
  EXPECT_EQ(pids[1], pids[2]);
  EXPECT_NE(pids[2], pids[3]);
}

TEST_F(ToolRunTest, RunsWaitingBehindOneThatDiesOrIsWithdrawnGoOnInANewProcess) {
  // Each request logs the input's file name and the process id. "slow" sleeps 0.3 s so that die
  // and after wait behind it, and "die" kills its own process.
  ExtractTool(temp_, kNconvertTool,
              test::ServingScript("echo \"${5##*/} $$\" >>\"$(dirname \"$0\")/log\"\n"
                                  "case \"$5\" in *slow*) sleep 0.3 ;; *die*) kill -9 $$ ;; esac"));
  WaitControl control;
  auto worker = std::make_shared<ToolWorker>(InTemp(kNconvertTool), temp_, control);
  const auto start = [&](const char* name) {
    auto run = std::make_unique<BatchRun>(temp_, kConvertScript, worker, control);
    EXPECT_TRUE(run->Start(ConvertCommand(InTemp(QLatin1String(name)), 85)));
    return run;
  };
  // Three runs sent at once; the second kills its process.
  auto slow = start("slow");
  auto die = start("die");
  auto after = start("after");
  // Waiting on the last run is enough: the test asserts that slow and die are already done by
  // then.
  after->Wait();
  ASSERT_TRUE(slow->done() && die->done());
  EXPECT_EQ(slow->result().status, 0);
  EXPECT_EQ(die->result().status, 128 + 9);
  EXPECT_EQ(after->result().status, 0);
  // A run withdrawn while it waits never runs; the one in hand is run again, whole.
  auto kept = start("slow-kept");
  // Destroying the run right after Start withdraws it while it waits behind slow-kept.
  start("withdrawn").reset();
  kept->Wait();
  EXPECT_EQ(kept->result().status, 0);

  QStringList names, pids;
  // Each log line is a name and a process id separated by a space.
  for (const QByteArray& line : ReadAll(InTemp(QStringLiteral("log"))).trimmed().split('\n')) {
    names.append(QString::fromUtf8(line.split(' ').value(0)));
    pids.append(QString::fromUtf8(line.split(' ').value(1)));
  }
  EXPECT_FALSE(names.contains(QStringLiteral("withdrawn")));
  ASSERT_GE(names.size(), 4);
  EXPECT_EQ(names.mid(0, 3), QStringList({"slow", "die", "after"}));
  // slow and die share a process. after runs in a new one, since die's process was killed.
  EXPECT_EQ(pids[0], pids[1]);
  EXPECT_NE(pids[1], pids[2]);
  EXPECT_EQ(names.last(), QStringLiteral("slow-kept"));
}

// Waits for `path` without handling any event, so that replies the tool writes meanwhile stay
// unread, as when the window's thread is busy elsewhere.
bool AppearsWithoutEvents(const QString& path) {
  // Polls every 10 ms for up to 60 s and returns false on timeout, so callers can ASSERT on it.
  QDeadlineTimer deadline(60000);
  while (!QFileInfo::exists(path)) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(10);
  }
  return true;
}

// Waits for `path` while handling events: the requests sent reach the tool.
bool AppearsWithEvents(const QString& path) {
  QDeadlineTimer deadline(60000);
  while (!QFileInfo::exists(path)) {
    if (deadline.hasExpired()) return false;
    // Each turn handles events for up to 10 ms, so the worker's pending writes to the tool and
    // reads from it take place.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The replies a worker gives, by request.
struct Replies {
  explicit Replies(ToolWorker& worker) {
    // The lambda captures this with no context object, so a Replies must not be destroyed while
    // the worker can still emit replied.
    QObject::connect(&worker, &ToolWorker::replied,
                     [this](quint64 request, std::optional<int> status, const QString&) {
                       statuses[request].push_back(status);
                     });
  }
  // Each request's statuses, in order of arrival. A request with no entry, or an empty one, got no
  // reply.
  std::map<quint64, std::vector<std::optional<int>>> statuses;
};

// The tool has answered the first run and begun the second when the job, busy, gets round to the
// first again: it withdraws it, or stops it at its time limit. The answer it has not read yet is
// the first run's, never the second's, and the second is neither ended nor failed by that kill:
// it runs whole in a new process.
TEST_F(ToolRunTest, AnAnswerUnreadWhenItsRunIsKilledOrWithdrawnBelongsToNoOther) {
  // "first" marks that it began and then waits for go. "second" marks that it began, sleeps,
  // appends "whole" to second-done and exits 7.
  ExtractTool(temp_, kNconvertTool,
              test::ServingScript("d=$(dirname \"$0\")\n"
                                  "case \"$5\" in\n"
                                  "  *first*) : >\"$d/first-began\"\n"
                                  "           while [ ! -e \"$d/go\" ]; do sleep 0.02; done ;;\n"
                                  "  *second*) : >\"$d/second-began\"; sleep 0.3\n"
                                  "            echo whole >>\"$d/second-done\"; exit 7 ;;\n"
                                  "esac"));
  // Both ways of ending the first run are tried, each with a fresh worker and with markers from
  // the last pass removed.
  for (const bool withdrawn : {true, false}) {
    SCOPED_TRACE(withdrawn ? "withdrawn" : "stopped at its limit");
    for (const char* name : {"first-began", "go", "second-began", "second-done"}) {
      QFile::remove(InTemp(name));
    }
    WaitControl control;
    ToolWorker worker(InTemp(kNconvertTool), temp_, control);
    Replies replies(worker);
    // Requests are told apart by these ids, which are matched against the request carried by
    // replied.
    const quint64 first = ToolWorker::NewRequest();
    const quint64 second = ToolWorker::NewRequest();
    ASSERT_TRUE(worker.Send(first, InTemp("first.txt"), ConvertCommand(InTemp("first"), 85).args));
    ASSERT_TRUE(
        worker.Send(second, InTemp("second.txt"), ConvertCommand(InTemp("second"), 85).args));
    ASSERT_TRUE(AppearsWithEvents(InTemp(QStringLiteral("first-began"))));
    // Writing go lets the first request answer. The second then begins while no events are
    // handled, so the first's answer stays unread.
    root_.Write(QDir(root_.path()).relativeFilePath(InTemp(QStringLiteral("go"))));
    ASSERT_TRUE(AppearsWithoutEvents(InTemp(QStringLiteral("second-began"))));
    if (withdrawn) {
      worker.Cancel(first);
    } else {
      worker.Kill(first);  // what the first run's time limit does
    }
    QDeadlineTimer deadline(60000);
    // Handles events until the second request has a reply or 60 s pass.
    while (replies.statuses[second].empty() && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // A withdrawn run gets no reply; one stopped as it answered keeps its answer.
    EXPECT_EQ(replies.statuses[first],
              withdrawn ? std::vector<std::optional<int>>{} : std::vector<std::optional<int>>{0});
    // The second request gets exactly one reply: exit 7 from its whole rerun, and no status taken
    // from the first's answer.
    EXPECT_EQ(replies.statuses[second], std::vector<std::optional<int>>{7});
    // The second run's work was done, once, by the run that answered for it.
    EXPECT_EQ(ReadAll(InTemp(QStringLiteral("second-done"))), QByteArray("whole\n"));
  }
}

// Each run reads what its own request's tool said, though a withdrawn run let a third one in
// while the first was under way; a file is taken again only once its run has ended.
TEST_F(ToolRunTest, RunsUnderWayNeverShareAWordsFile) {
  // "first" marks its start and waits for go before writing its words to stderr. "third" writes
  // its words and then a marker. Both exit 1.
  ExtractTool(
      temp_, kNconvertTool,
      test::ServingScript("d=$(dirname \"$0\")\n"
                          "case \"$5\" in\n"
                          "  *first*) : >\"$d/first-began\"\n"
                          "           while [ ! -e \"$d/go\" ]; do sleep 0.02; done\n"
                          "           echo 'first words' >&2; exit 1 ;;\n"
                          "  *third*) echo 'third words' >&2; : >\"$d/third-said\"; exit 1 ;;\n"
                          "esac"));
  WaitControl control;
  auto worker = std::make_shared<ToolWorker>(InTemp(kNconvertTool), temp_, control);
  const auto start = [&](const char* name) {
    auto run = std::make_unique<BatchRun>(temp_, kConvertScript, worker, control);
    EXPECT_TRUE(run->Start(ConvertCommand(InTemp(QLatin1String(name)), 85)));
    return run;
  };
  auto first = start("first");
  // The withdrawn run is dropped at once, freeing its words file for the third run.
  start("withdrawn").reset();
  auto third = start("third");
  // The marker awaited next must come from the process that now serves first.
  QFile::remove(InTemp(QStringLiteral("first-began")));  // by the process the withdrawal ended
  ASSERT_TRUE(AppearsWithEvents(InTemp(QStringLiteral("first-began"))));
  root_.Write(QDir(root_.path()).relativeFilePath(InTemp(QStringLiteral("go"))));
  // The third has said its words before the job reads the first's.
  ASSERT_TRUE(AppearsWithoutEvents(InTemp(QStringLiteral("third-said"))));
  first->Wait();
  third->Wait();
  // Each run reports the stderr its own request produced.
  EXPECT_EQ(first->result().reason, QStringLiteral("first words"));
  EXPECT_EQ(third->result().reason, QStringLiteral("third words"));
  // The withdrawn run's file went to the third: two files for three runs.
  EXPECT_EQ(QDir(temp_).entryList({kToolOutputPattern}, QDir::Files).size(), 2);
}

TEST_F(ToolInvocationTest, RemoveToolsDeletesTheToolsOnTheirLines) {
  // Creates an empty file under every tool name, so that RemoveTools has each one to delete.
  for (const QString& name : ToolFileNames())
    root_.Write(QDir(root_.path()).relativeFilePath(InTemp(name)));
  RecordingSteps steps;
  RemoveTools(temp_, steps.Runner());
  // One step per tool, and the folder is left empty.
  EXPECT_EQ(steps.lines, (std::vector<int>{254, 256}));
  EXPECT_EQ(QDir(temp_).entryList(QDir::Files), QStringList());
}

// Empty lines and lines of only spaces are skipped. The first line with text is returned without
// its newline, and empty input gives empty text.
TEST(ToolReasonTest, TakesTheFirstLineThatSaysSomething) {
  EXPECT_EQ(
      ToolReason(QStringLiteral("\n  \n/t/staged.tif: Not a TIFF or MDI file\n"
                                "tiffsplit: Error: Could not open /t/staged.tif\n\nusage: x\n")),
      QStringLiteral("/t/staged.tif: Not a TIFF or MDI file"));
  EXPECT_EQ(ToolReason(QString()), QString());
}

// One RunAgainAtTurn case: the test-name suffix, the batch script's name, the run's status,
// timed_out and stderr, and the expected answer.
struct AheadCase {
  const char* name;
  const char* batch;
  std::optional<int> status;
  bool timed_out;
  const char* said;
  bool again;
};

class RunAgainAtTurnTest : public ::testing::TestWithParam<AheadCase> {};

TEST_P(RunAgainAtTurnTest, OnlyWhatRunningAheadMayHaveCausedRunsAgain) {
  const AheadCase& c = GetParam();
  // Only these three fields are set. Everything else in the ToolRun keeps its default.
  ToolRun run;
  run.status = c.status;
  run.timed_out = c.timed_out;
  run.error_output = QString::fromUtf8(c.said);
  EXPECT_EQ(RunAgainAtTurn(QString::fromLatin1(c.batch), run), c.again);
}

// Not run again: a clean exit, a converter data error, or any timed-out run. Run again: a
// converter run that was killed, had no status, or ran out of disk space or quota, and any failed
// splitter run.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunAgainAtTurnTest,
    ::testing::Values(AheadCase{"page_done", "nconvert.sh", 0, false, "", false},
                      AheadCase{"page_damaged", "nconvert.sh", 1, false, "p.tif: bad data", false},
                      AheadCase{"page_killed", "nconvert.sh", 137, false, "", true},
                      AheadCase{"page_no_status", "nconvert.sh", std::nullopt, false, "", true},
                      AheadCase{"page_disk_full", "nconvert.sh", 1, false,
                                "p.jpg: No space left on device", true},
                      AheadCase{"page_quota", "nconvert.sh", 1, false, "p.jpg: Disk quota exceeded",
                                true},
                      AheadCase{"page_timed_out", "nconvert.sh", 137, true, "", false},
                      AheadCase{"split_done", "tiffsplit.sh", 0, false, "", false},
                      AheadCase{"split_failed", "tiffsplit.sh", 1, false, "page 2: bad data", true},
                      AheadCase{"split_timed_out", "tiffsplit.sh", 137, true, "", false}),
    [](const ::testing::TestParamInfo<AheadCase>& info) { return std::string(info.param.name); });

// True for the splitter's own refusal for lack of temporary space and for the system's "No space
// left on device". False for other errors and for empty text.
TEST(ForLackOfSpaceTest, TheSystemsWordsOrTheSplittersRefusal) {
  EXPECT_TRUE(ForLackOfSpace(QStringLiteral(
      "s.tif: its pages need 6.0 MB of temporary space, more than the 3.8 MB free\n")));
  EXPECT_TRUE(ForLackOfSpace(QStringLiteral("page 2: No space left on device")));
  EXPECT_FALSE(ForLackOfSpace(QStringLiteral("page 2: Not a TIFF or MDI file")));
  EXPECT_FALSE(ForLackOfSpace(QString()));
}

}  // namespace
}  // namespace halcyra
