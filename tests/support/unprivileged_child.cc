/*
 * Reruns one test of this program in a child process and collects its exit code, standard output
 * and standard error. As root, it copies the program into a temporary folder that everyone may
 * read and run, gives other users passage through the folders above `reachable`, and launches the
 * copy through setpriv as another user and group. The child gets the system environment plus the
 * given entries, minus the XDG folder variables, with HOME pointing at the temporary folder.
 */
#include "support/unprivileged_child.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace halcyra::test {

ChildResult RunTestAsUnprivilegedChild(const QString& gtest_filter, const QString& reachable,
                                       const QMap<QString, QString>& environment) {
  QString program = QCoreApplication::applicationFilePath();
  QStringList arguments{QStringLiteral("--gtest_filter=") + gtest_filter};
  // The build tree may lie where the unprivileged user cannot go; a copy of this program in
  // the temporary folder can always be run.
  QTemporaryDir copy_dir;
  // Only a root caller is switched to another user; any other caller runs the program as it is.
  if (::geteuid() == 0) {
    const QString copy = copy_dir.filePath(QStringLiteral("test-program"));
    QFile::copy(program, copy);
    const auto open_to_all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                             QFile::ExeOther;
    QFile::setPermissions(copy_dir.path(), open_to_all);
    QFile::setPermissions(copy, open_to_all);
    program = copy;
    // Each folder from `reachable` upward gains the others' search bit and keeps its other bits;
    // the walk stops at the temporary folder or at the root.
    for (QDir dir(reachable); !dir.isRoot(); dir.cdUp()) {
      if (dir.path() == QDir::tempPath()) break;
      QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther);
    }
    arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), program} +
                arguments;
    program = QStringLiteral("setpriv");
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (auto it = environment.cbegin(); it != environment.cend(); ++it)
    env.insert(it.key(), it.value());
  // Without these, the child falls back to folders under HOME, which is set to the temporary
  // folder just below.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    env.remove(QString::fromLatin1(name));
  }
  env.insert(QStringLiteral("HOME"), QDir::tempPath());
  QProcess child;
  child.setProcessEnvironment(env);
  child.start(program, arguments);
  ChildResult result;
  // Waits at most 60 seconds; `finished` is false when the child has not ended by then.
  result.finished = child.waitForFinished(60000);
  result.exit_code = child.exitCode();
  result.output = QString::fromUtf8(child.readAllStandardOutput());
  result.errors = QString::fromUtf8(child.readAllStandardError());
  return result;
}

}  // namespace halcyra::test
