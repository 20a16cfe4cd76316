// A stand-in for a page tool, started by processes_test.cc:
//   exit N             ends with status N
//   args FILE ARG...   writes the ARGs, one per line, in UTF-8 into FILE
//   spawn FOLDER       starts "grandchild FOLDER" and waits to be killed
//   grandchild FOLDER  writes FOLDER/started, then FOLDER/survived three seconds later
//   starter FOLDER     starts "grandchild FOLDER" as the job starts a tool and waits to be killed
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "sys/program_arguments.h"
#include "sys/tool_process.h"

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList args = halcyra::ProgramArguments(argc, argv);
  const QString mode = args.value(1);
  if (mode == QLatin1String("exit")) return args.value(2).toInt();
  if (mode == QLatin1String("args") && args.size() >= 3) {
    return Write(args[2], args.mid(3).join(QLatin1Char('\n')).toUtf8()) ? 0 : 1;
  }
  if (mode == QLatin1String("spawn") && args.size() == 3) {
    QProcess grandchild;
    grandchild.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("grandchild"), args[2]});
    if (!grandchild.waitForStarted(-1)) return 1;
    QThread::sleep(600);
    return 0;
  }
  if (mode == QLatin1String("starter") && args.size() == 3) {
    QProcess tool;
    if (!halcyra::StartToolProcess(tool, QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("grandchild"), args[2]}, args[2])) {
      return 1;
    }
    QThread::sleep(600);
    return 0;
  }
  if (mode == QLatin1String("grandchild") && args.size() == 3) {
    if (!Write(args[2] + QStringLiteral("/started"), "started")) return 1;
    QThread::sleep(3);
    return Write(args[2] + QStringLiteral("/survived"), "survived") ? 0 : 1;
  }
  return 2;
}
