#include "support/unprivileged_child.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace halcyra::test {

ChildResult RunTestAsUnprivilegedChild(const QString& gtest_filter, const QString& reachable,
                                       const QMap<QString, QString>& environment) {
  QString program = QCoreApplication::applicationFilePath();
  QStringList arguments{QStringLiteral("--gtest_filter=") + gtest_filter};
  if (::geteuid() == 0) {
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
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    env.remove(QString::fromLatin1(name));
  }
  env.insert(QStringLiteral("HOME"), QDir::tempPath());
  QProcess child;
  child.setProcessEnvironment(env);
  child.start(program, arguments);
  ChildResult result;
  result.finished = child.waitForFinished(60000);
  result.exit_code = child.exitCode();
  result.output = QString::fromUtf8(child.readAllStandardOutput());
  result.errors = QString::fromUtf8(child.readAllStandardError());
  return result;
}

}  // namespace halcyra::test
