#include "program/command_line.h"

#include <QCommandLineParser>
#include <QDir>

#include "sys/path_helpers.h"

namespace halcyra {

QStringList ArgumentsOf(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(PathFromNative(argv[i]));
  return arguments;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Converts TIFF images, multi-page files too, into JPEG files in batches.\n"
                     "The files and folders given are put on the list as if dropped on it;\n"
                     "a folder adds every TIFF file (by its first bytes) in it and below it."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("paths"),
                               QStringLiteral("TIFF files and folders to put on the list."),
                               QStringLiteral("[paths...]"));

  CommandLine result;
  if (!parser.parse(arguments)) {
    result.action = CommandLine::Action::kError;
    result.text = QStringLiteral("halcyra: %1 Try 'halcyra --help'.").arg(parser.errorText());
    return result;
  }
  if (parser.isSet(help)) {
    result.action = CommandLine::Action::kHelp;
    // The usage line names the program as it is installed, however it was started.
    result.text = parser.helpText();
    const qsizetype usage_end = result.text.indexOf(QLatin1Char('\n'));
    result.text.replace(0, usage_end, QStringLiteral("Usage: halcyra [options] [paths...]"));
    return result;
  }
  if (parser.isSet(version)) {
    result.action = CommandLine::Action::kVersion;
    result.text = QStringLiteral("halcyra " HALCYRA_VERSION "\n");
    return result;
  }
  const QDir here = QDir::current();
  for (const QString& path : parser.positionalArguments()) {
    result.paths.append(QDir::toNativeSeparators(
        QDir::isAbsolutePath(path) ? path : QDir::cleanPath(here.absoluteFilePath(path))));
  }
  return result;
}

}  // namespace halcyra
