#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>
#include <cerrno>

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
  const QString script = Script(QStringLiteral("long.sh"), "sleep 600\nexit 0\n");
  WaitControl control;
  control.time_limit = std::chrono::milliseconds(50);
  EXPECT_EQ(ShellOpenAndWait(script, dir.path(), &control), -1);
  EXPECT_TRUE(control.timed_out());
  EXPECT_FALSE(control.stopped());
  // The next wait starts afresh, also when its script cannot even be started.
  EXPECT_EQ(ShellOpenAndWait(dir.File(QStringLiteral("none.sh")), dir.path(), &control),
            -2147221451);
  EXPECT_FALSE(control.timed_out());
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
