// A script the user may not read. Root reads every file, so the open then runs in a child
// process as an unprivileged user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>

#include "support/temp_dir.h"
#include "support/unprivileged_child.h"
#include "sys/runtime_error.h"
#include "sys/shell_open.h"

namespace halcyra {
namespace {

// Environment variable that carries the script's path to the child; without it the child test
// skips itself during a normal run.
constexpr char kChildScript[] = "HALCYRA_SHELL_OPEN_CHILD_SCRIPT";

TEST(ShellOpenDeniedChild, OpenAndPrint) {
  const QString script = qEnvironmentVariable(kChildScript);
  if (script.isEmpty()) GTEST_SKIP() << "runs only as the child of ShellOpenDeniedTest";
  // Each line starts with OPEN: so the parent can pick it out of the child's gtest output.
  std::printf("OPEN:UID %d\n", static_cast<int>(::geteuid()));
  // Both entry points are tried on the same unreadable script: the wait's return value is printed
  // first, then whether ShellOpen throws.
  std::printf("OPEN:WAIT %d\n", ShellOpenAndWait(script, QFileInfo(script).path()));
  QProcess process;
  try {
    ShellOpen(process, script, kHide, {}, QFileInfo(script).path(), QStringLiteral("open"));
    std::printf("OPEN:RAISED none\n");
  } catch (const RuntimeError& error) {
    std::printf("OPEN:RAISED %d %s\n", error.number(), qPrintable(error.description()));
  }
}

TEST(ShellOpenDeniedTest, UnreadableScriptIsAPermissionFailure) {
  test::TempDir dir;
  const QString script = dir.Write(QStringLiteral("secret.sh"), "exit 0\n");
  // Empty permissions clear every mode bit, the owner's included.
  ASSERT_TRUE(QFile::setPermissions(script, QFileDevice::Permissions()));
  const test::ChildResult child = test::RunTestAsUnprivilegedChild(
      QStringLiteral("ShellOpenDeniedChild.OpenAndPrint"), dir.path(), {{kChildScript, script}});
  ASSERT_TRUE(child.finished);
  const QString& output = child.output;
  ASSERT_EQ(child.exit_code, 0) << output.toStdString() << child.errors.toStdString();
  // The child must not still run as uid 0, or reading would succeed and no denial would be seen.
  EXPECT_FALSE(output.contains(QStringLiteral("OPEN:UID 0\n"))) << output.toStdString();
  // The wait must report number 75, the path/file access error, passed through
  // WaitResultForFailure. ShellOpen must raise 75 with the bare description.
  EXPECT_TRUE(output.contains(QStringLiteral("OPEN:WAIT %1\n").arg(WaitResultForFailure(75))))
      << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("OPEN:RAISED 75 Path/file access error\n")))
      << output.toStdString();
}

}  // namespace
}  // namespace halcyra
