// Starting, ending and reading the status of page tools, as the job does on every platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "sys/tool_process.h"

namespace halcyra {
namespace {

QString ChildProgram() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/platform_child") +
         kProgramSuffix;
}

// Starts the child as the job starts a tool and waits for its end.
std::optional<int> RunChild(const QStringList& arguments, const QString& folder = {}) {
  QProcess process;
  if (!StartToolProcess(process, ChildProgram(), arguments, folder)) return std::nullopt;
  process.waitForFinished(-1);
  return ExitStatusOf(process);
}

bool WaitForFile(const QString& path, int seconds) {
  QDeadlineTimer deadline(seconds * 1000);
  while (!QFileInfo::exists(path)) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
  return true;
}

TEST(ToolProcess, ExitStatusIsTheToolsOwnAndNoneForAToolThatNeverStarted) {
  for (const int status : {0, 3, 120}) {
    EXPECT_EQ(RunChild({QStringLiteral("exit"), QString::number(status)}), status);
  }
  QTemporaryDir folder;
  QProcess missing;
  EXPECT_FALSE(StartToolProcess(
      missing, folder.filePath(QStringLiteral("no tool") + kProgramSuffix), {}, folder.path()));
  EXPECT_EQ(ExitStatusOf(missing), std::nullopt);
}

TEST(ToolProcess, ArgumentsArriveExactlyAsGiven) {
  QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tool folder XXXXXX"));
  ASSERT_TRUE(folder.isValid());
  const QString echo = folder.filePath(QStringLiteral("Ünïcödé 日本.txt"));
  const QStringList arguments = {
      QStringLiteral("Ünïcödé 日本.tif"), QStringLiteral("a folder\\with \"quotes\"\\"),
      QStringLiteral("-q 85"), QStringLiteral("tab\there"), QStringLiteral("%PATH% & | < > ^")};
  ASSERT_EQ(RunChild(QStringList{QStringLiteral("args"), echo} + arguments, folder.path()), 0);
  QFile file(echo);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), arguments.join(QLatin1Char('\n')));
}

// A stop or a time limit must end whatever the tool started too: nothing may go on writing
// into the job's folder once the job has gone.
TEST(ToolProcess, AKillEndsTheToolAndEveryProcessItStarted) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QProcess process;
  ASSERT_TRUE(StartToolProcess(process, ChildProgram(), {QStringLiteral("spawn"), folder.path()},
                               folder.path()));
  ASSERT_TRUE(WaitForFile(folder.filePath(QStringLiteral("started")), 120));
  KillProcessGroup(process);
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(ExitStatusOf(process), 128 + 9);
  // The grandchild would have written this three seconds after its start.
  EXPECT_FALSE(WaitForFile(folder.filePath(QStringLiteral("survived")), 6));
}

// A program killed outright (kill -9, the task manager's End task) has no time to end its tools:
// they must end with it rather than go on with no time limit.
TEST(ToolProcess, AToolEndsWithTheProgramThatStartedItKilledOutright) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QProcess program;
  program.start(ChildProgram(), {QStringLiteral("starter"), folder.path()});
  ASSERT_TRUE(program.waitForStarted(-1));
  ASSERT_TRUE(WaitForFile(folder.filePath(QStringLiteral("started")), 120));
  program.kill();
  ASSERT_TRUE(program.waitForFinished(60000));
  // The tool would have written this three seconds after its start.
  EXPECT_FALSE(WaitForFile(folder.filePath(QStringLiteral("survived")), 6));
}

}  // namespace
}  // namespace halcyra
