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
#include "sys/runtime_error.h"
#include "sys/shell_open.h"

namespace halcyra {
namespace {

constexpr char kChildScript[] = "HALCYRA_SHELL_OPEN_CHILD_SCRIPT";

TEST(ShellOpenDeniedChild, OpenAndPrint) {
  const QString script = qEnvironmentVariable(kChildScript);
  if (script.isEmpty()) GTEST_SKIP() << "runs only as the child of ShellOpenDeniedTest";
  std::printf("OPEN:UID %d\n", static_cast<int>(::geteuid()));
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
  ASSERT_TRUE(QFile::setPermissions(script, QFileDevice::Permissions()));
  QString program = QCoreApplication::applicationFilePath();
  QStringList arguments{QStringLiteral("--gtest_filter=ShellOpenDeniedChild.OpenAndPrint")};
  if (::geteuid() == 0) {
    // The folders above the script must let the unprivileged user through.
    for (QDir up(dir.path()); !up.isRoot(); up.cdUp()) {
      if (up.path() == QDir::tempPath()) break;
      QFile::setPermissions(up.path(), QFile::permissions(up.path()) | QFile::ExeOther);
    }
    arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), program} +
                arguments;
    program = QStringLiteral("setpriv");
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildScript, script);
  env.remove(QStringLiteral("XDG_CONFIG_HOME"));
  env.remove(QStringLiteral("XDG_DATA_HOME"));
  env.remove(QStringLiteral("XDG_CACHE_HOME"));
  env.insert(QStringLiteral("HOME"), QDir::tempPath());
  QProcess child;
  child.setProcessEnvironment(env);
  child.start(program, arguments);
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAllStandardOutput());
  ASSERT_EQ(child.exitCode(), 0) << output.toStdString()
                                 << child.readAllStandardError().toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("OPEN:UID 0\n"))) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("OPEN:WAIT %1\n").arg(WaitResultForFailure(75))))
      << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("OPEN:RAISED 75 Path/file access error\n")))
      << output.toStdString();
}

}  // namespace
}  // namespace halcyra
