#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>

#include "support/temp_dir.h"
#include "sys/runtime_error.h"
#include "sys/shell_open.h"

namespace halcyra {
namespace {

struct FailureRow {
  int code;
  int number;
  const char* message;
};

TEST(ShellOpenFailureTest, MapsEveryShellCodeOntoNumberAndMessage) {
  const char* generic =
      "An error occurred occurred whilst trying to open or print the selected file.";
  const FailureRow rows[] = {
      {0, 7, "Out of memory"},
      {2, 53, "File not found"},
      {3, 76, "Path not found"},
      {5, 75, "Path/file access error"},
      {8, 7, "Out of memory"},
      {11, -2147220456 + 11, "The executable file is invalid or corrupt"},
      {26, 75, "A sharing violation occurred."},
      {27, -2147220456 + 27, "This file type does not have a valid file association."},
      {28, 286, "The file could not be opened due to time out. Please try again in a moment."},
      {29, 285,
       "The file could not be opened because the DDE transaction failed. Please try again in a "
       "moment."},
      {30, 285,
       "The file could not be opened because the target application is busy. Please try again "
       "in a moment."},
      {31, -2147220456 + 31, "No application is associated with this file type."},
      {32, 48, "The specified dynamic-link library was not found."},
      {1, -2147220456 + 1, generic},
      {4, -2147220456 + 4, generic},
      {12, -2147220456 + 12, generic},
      {25, -2147220456 + 25, generic},
  };
  for (const FailureRow& row : rows) {
    const RuntimeError error = ShellOpenFailure(row.code);
    EXPECT_EQ(error.number(), row.number) << "code " << row.code;
    EXPECT_EQ(error.description(), QString::fromUtf8(row.message)) << "code " << row.code;
  }
}

TEST(ShellOpenFailureTest, StartFailuresMapOntoShellCodes) {
  EXPECT_EQ(ShellCodeForErrno(ENOENT), 2);
  EXPECT_EQ(ShellCodeForErrno(ENOTDIR), 2);
  EXPECT_EQ(ShellCodeForErrno(EACCES), 5);
  EXPECT_EQ(ShellCodeForErrno(EPERM), 5);
  EXPECT_EQ(ShellCodeForErrno(ENOMEM), 8);
  EXPECT_EQ(ShellOpenFailure(ShellCodeForErrno(EIO)).description(),
            QStringLiteral("An error occurred occurred whilst trying to open or print the "
                           "selected file."));
}

TEST(ShellOpenWindowStateTest, FollowsTheShellRules) {
  // An .EXE anywhere in the path hides the window.
  EXPECT_EQ(EffectiveWindowState(QStringLiteral("C:\\Tools.exe\\run.bat"), 6, {},
                                 QStringLiteral("C:\\t")),
            kHide);
  // Without parameters and folder the window is shown normally, whatever was asked.
  EXPECT_EQ(EffectiveWindowState(QStringLiteral("run.sh"), kHide, {}, {}), kShowNormal);
  EXPECT_EQ(EffectiveWindowState(QStringLiteral("run.exe"), kHide, {}, {}), kShowNormal);
  EXPECT_EQ(EffectiveWindowState(QStringLiteral("run.sh"), kHide, {}, QStringLiteral("/t")), kHide);
  EXPECT_EQ(EffectiveWindowState(QStringLiteral("run.sh"), 3, QStringLiteral("-x"), {}), 3);

  EXPECT_EQ(NormalizedWindowState(std::nullopt), kMinimize);
  EXPECT_EQ(NormalizedWindowState(7), kMinimize);
  EXPECT_EQ(NormalizedWindowState(-1), kMinimize);
  EXPECT_EQ(NormalizedWindowState(0), 0);
  EXPECT_EQ(NormalizedWindowState(6), 6);
}

TEST(ShellOpenWindowStateTest, WaitResultAddsTheOffsetWhenItFits) {
  EXPECT_EQ(WaitResultForFailure(53), -2147221451);
  EXPECT_EQ(WaitResultForFailure(ShellOpenFailure(11).number()), 0);
}

// A script whose own child runs on after it, in the same process group.
constexpr char kStartsAGrandchild[] = "sleep 60 &\necho $! > grandchild.pid\nwait\n";

// The process number a script wrote into `path`; 0 when there is none yet.
pid_t PidIn(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray text = file.readAll();
  return text.endsWith('\n') ? text.trimmed().toInt() : 0;
}

// True when the process has ended (also when it waits, a zombie, for its parent) or a SIGKILL
// has reached it and it is on its way out.
bool DeadOrDying(pid_t pid) {
  const QString proc = QStringLiteral("/proc/%1/").arg(pid);
  QFile stat(proc + QStringLiteral("stat"));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  const qsizetype end_of_name = text.lastIndexOf(')');
  if (end_of_name < 0 || end_of_name + 2 >= text.size()) return true;
  const char state = text[end_of_name + 2];
  if (state == 'Z' || state == 'X' || state == 'x') return true;
  QFile status(proc + QStringLiteral("status"));
  if (!status.open(QIODevice::ReadOnly)) return true;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("ShdPnd:") || line.startsWith("SigPnd:")) {
      const qulonglong pending = line.mid(7).trimmed().toULongLong(nullptr, 16);
      if (pending & (1ull << (SIGKILL - 1))) return true;
    }
  }
  return false;
}

class ShellOpenAndWaitTest : public ::testing::Test {
 protected:
  QString Script(const QString& name, const QByteArray& text) { return dir.Write(name, text); }
  test::TempDir dir;
};

TEST_F(ShellOpenAndWaitTest, RunsTheScriptInTheFolderAndReturnsItsStatus) {
  const QString work = dir.Mkdir(QStringLiteral("work"));
  const QString script = Script(QStringLiteral("run.sh"), "pwd > where.txt\nexit 3\n");
  int state = 7;
  EXPECT_EQ(ShellOpenAndWait(script, state, work), 3);
  EXPECT_EQ(state, kMinimize);  // written back
  QFile where(work + QStringLiteral("/where.txt"));
  ASSERT_TRUE(where.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromLocal8Bit(where.readAll()).trimmed(), QDir(work).canonicalPath());
}

TEST_F(ShellOpenAndWaitTest, MissingScriptOrFolderGivesFileNotFoundPlusOffset) {
  EXPECT_EQ(ShellOpenAndWait(dir.File(QStringLiteral("none.sh")), dir.path()), -2147221451);
  // A folder part that is a regular file.
  const QString file = dir.Write(QStringLiteral("plain"));
  EXPECT_EQ(ShellOpenAndWait(file + QStringLiteral("/run.sh"), dir.path()), -2147221451);
  const QString script = Script(QStringLiteral("ok.sh"), "exit 0\n");
  EXPECT_EQ(ShellOpenAndWait(script, dir.File(QStringLiteral("no-folder"))), -2147221451);
}

TEST_F(ShellOpenAndWaitTest, ProcessesEventsWhileWaiting) {
  // The script ends only when a timer of this thread has created its file.
  const QString script =
      Script(QStringLiteral("wait.sh"), "while [ ! -e go ]; do sleep 0.01; done\nexit 0\n");
  QTimer::singleShot(0, [&] { dir.Write(QStringLiteral("go")); });
  EXPECT_EQ(ShellOpenAndWait(script, dir.path()), 0);
}

TEST_F(ShellOpenAndWaitTest, TimeLimitKillsTheProcessGroup) {
  const QString script = Script(QStringLiteral("long.sh"), kStartsAGrandchild);
  WaitControl control;
  pid_t grandchild = 0;
  // A machine too slow to start the grandchild within the limit gets a longer one.
  for (std::chrono::milliseconds limit(100); grandchild <= 0; limit *= 10) {
    ASSERT_LT(limit, std::chrono::minutes(10)) << "the script never started its grandchild";
    control.time_limit = limit;
    EXPECT_EQ(ShellOpenAndWait(script, dir.path(), &control), -1);
    EXPECT_TRUE(control.timed_out());
    EXPECT_FALSE(control.stopped());
    grandchild = PidIn(dir.File(QStringLiteral("grandchild.pid")));
  }
  EXPECT_TRUE(DeadOrDying(grandchild)) << "the grandchild " << grandchild << " still runs";
  // The next wait starts afresh, also when its script cannot even be started.
  EXPECT_EQ(ShellOpenAndWait(dir.File(QStringLiteral("none.sh")), dir.path(), &control),
            -2147221451);
  EXPECT_FALSE(control.timed_out());
}

TEST_F(ShellOpenAndWaitTest, StopKillsTheProcessGroup) {
  const QString script = Script(QStringLiteral("long.sh"), kStartsAGrandchild);
  const QString pid_file = dir.File(QStringLiteral("grandchild.pid"));
  WaitControl control;
  // The window closes once the grandchild runs.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (PidIn(pid_file) > 0) control.Stop();
  });
  poll.start(10);
  EXPECT_EQ(ShellOpenAndWait(script, dir.path(), &control), -1);
  EXPECT_TRUE(control.stopped());
  EXPECT_FALSE(control.timed_out());
  const pid_t grandchild = PidIn(pid_file);
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(DeadOrDying(grandchild)) << "the grandchild " << grandchild << " still runs";
}

TEST_F(ShellOpenAndWaitTest, DialogOpenPastTheLimitAfterTheScriptEndedIsNoTimeOut) {
  const QString script = Script(QStringLiteral("quick.sh"), "echo $$ > quick.pid\nexit 0\n");
  const QString pid_file = dir.File(QStringLiteral("quick.pid"));
  WaitControl control;
  // A machine too slow to run the script within the limit gets a longer one; a script that ran
  // to its end must never count as timed out.
  for (std::chrono::milliseconds limit(100);; limit *= 10) {
    ASSERT_LT(limit, std::chrono::minutes(10)) << "the script never ended in time";
    SCOPED_TRACE(testing::Message() << "limit " << limit.count() << " ms");
    QFile::remove(pid_file);
    control.time_limit = limit;
    bool dialog_shown = false;
    // As a modal dialog opened during the wait does: an event loop of its own, open until the
    // script has ended and the limit has passed several times over.
    QTimer::singleShot(0, [&] {
      QElapsedTimer open;
      open.start();
      QEventLoop dialog;
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        // Without a number by then the limit has stopped the script before it wrote one.
        const pid_t pid = PidIn(pid_file);
        if (open.elapsed() > 3 * limit.count() && (pid <= 0 || DeadOrDying(pid))) dialog.quit();
      });
      poll.start(10);
      dialog.exec();
      dialog_shown = true;
    });
    const int result = ShellOpenAndWait(script, dir.path(), &control);
    EXPECT_TRUE(dialog_shown);
    if (result == -1) continue;  // really killed by the limit: too slow this time
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(control.timed_out());
    break;
  }
}

TEST_F(ShellOpenAndWaitTest, StopEndsTheWaitAndLaterWaits) {
  const QString script = Script(QStringLiteral("long.sh"), "echo started >&2\nsleep 600\n");
  WaitControl control;
  QTimer::singleShot(0, [&] { control.Stop(); });
  EXPECT_EQ(ShellOpenAndWait(script, dir.path(), &control), -1);
  EXPECT_TRUE(control.stopped());
  EXPECT_FALSE(control.timed_out());
  EXPECT_EQ(ShellOpenAndWait(script, dir.path(), &control), -1);
}

TEST_F(ShellOpenAndWaitTest, KeepsWhatTheScriptWroteToStderr) {
  const QString script = Script(QStringLiteral("err.sh"), "echo 'bad page' >&2\nexit 1\n");
  WaitControl control;
  EXPECT_EQ(ShellOpenAndWait(script, dir.path(), &control), 1);
  EXPECT_EQ(control.error_output().trimmed(), QStringLiteral("bad page"));
}

}  // namespace
}  // namespace halcyra
