/*
 * Turns the program's argument list into a CommandLine. Every option is declared on a
 * QCommandLineParser, and ParseCommandLine then checks them in a fixed order and fills the
 * result's fields. Help and version answer first and return before any path is read. Without
 * --convert, any convert-only option is an error; with it, each value is checked against its range
 * and against the options it depends on. Every failure goes through one helper that sets kError
 * and a one-line message, so only the first problem found is reported.
 */
#include "program/command_line.h"

#include <QCommandLineParser>
#include <QDir>

#include "sys/path_helpers.h"
#include "sys/program_arguments.h"

namespace halcyra {

QStringList ArgumentsOf(int argc, const char* const* argv) { return ProgramArguments(argc, argv); }

namespace {

// A whole number from `low` to `high`, or none.
std::optional<int> NumberIn(const QString& text, int low, int high) {
  bool ok = false;
  // Surrounding spaces are dropped before reading, so " 85 " gives 85. Text that is not a whole
  // number, such as "85%" or "8.5", fails the read and gives none, as does 0 or 101 for a range of
  // 1 to 100.
  const int value = text.trimmed().toInt(&ok);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Converts TIFF images, multi-page files too, into JPEG files in batches.\n"
      "The files and folders given are put on the list as if dropped on it;\n"
      "a folder adds every TIFF file (by its first bytes) in it and below it.\n"
      "With --convert they are converted at once, without a window or a display:\n"
      "  halcyra --convert --output ~/jpeg --keep-folders --existing skip ~/scans\n"
      "  halcyra --convert --resize 1600 --max-size 300 --keep-date scan.tif\n"
      "Exit status of --convert: 0 every page converted, 1 some pages or files failed\n"
      "(each named on stderr), 2 a wrong command line."));
  // Help and version are declared as plain options, so parse() only records them and their answers
  // are built below as text in the result rather than printed here.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  const QCommandLineOption convert(
      QStringLiteral("convert"),
      QStringLiteral("Convert the paths without a window: a line per file, a summary last."));
  const QCommandLineOption output(
      QStringLiteral("output"),
      QStringLiteral("Put every JPEG under <dir> (made if missing); without it each goes beside "
                     "its original."),
      QStringLiteral("dir"));
  const QCommandLineOption quality(
      QStringLiteral("quality"),
      QStringLiteral("JPEG quality, 1 to 100 (default: the window's, else 85)."),
      QStringLiteral("n"));
  const QCommandLineOption jobs(
      QStringLiteral("jobs"),
      QStringLiteral("Run at most <n> helper programs at once (default: the MaxToolRuns "
                     "setting, else one per core)."),
      QStringLiteral("n"));
  const QCommandLineOption keep_folders(
      QStringLiteral("keep-folders"),
      QStringLiteral("With --output, a file found below a folder given goes to the same "
                     "sub-folder of <dir>."));
  const QCommandLineOption existing(
      QStringLiteral("existing"),
      QStringLiteral("When a JPEG already exists: replace it (default), skip the file when all "
                     "its pages' JPEGs exist, or rename the new one to \"name (2).jpg\"."),
      QStringLiteral("replace|skip|rename"));
  const QCommandLineOption resize(
      QStringLiteral("resize"),
      QStringLiteral("Shrink each page: the longest side at most LONGEST pixels (--resize 1600), "
                     "within W x H pixels (--resize 800x600), or to N percent (--resize 50%). "
                     "A page already small enough stays as it is."),
      QStringLiteral("LONGEST|WxH|N%"));
  const QCommandLineOption enlarge(
      QStringLiteral("enlarge"),
      QStringLiteral("Let --resize make smaller pages bigger too (--resize 2000 --enlarge)."));
  const QCommandLineOption subsampling(
      QStringLiteral("subsampling"),
      QStringLiteral("Colour detail: 420 halves it both ways (default, smallest files), 422 "
                     "across only, 444 keeps it all, auto 444 from quality 90 and 420 below "
                     "(--subsampling 444)."),
      QStringLiteral("auto|444|422|420"));
  const QCommandLineOption progressive(
      QStringLiteral("progressive"),
      QStringLiteral("Write progressive JPEGs, which web pages show coarse first "
                     "(--progressive)."));
  const QCommandLineOption max_size(
      QStringLiteral("max-size"),
      QStringLiteral("Each JPEG at most KB kilobytes (1024 bytes): the highest quality up to "
                     "--quality that fits; a page over it even at quality 1 is written all the "
                     "same, named on stderr, and the exit status is 1 (--max-size 300)."),
      QStringLiteral("KB"));
  const QCommandLineOption keep_date(
      QStringLiteral("keep-date"),
      QStringLiteral("Give each JPEG its original's modification time (--keep-date)."));
  const QCommandLineOption files_from(
      QStringLiteral("files-from"),
      QStringLiteral("Convert the paths listed in <file> too, one a line (\"-\": standard "
                     "input); empty lines are ignored."),
      QStringLiteral("file"));
  const QCommandLineOption null_separated(
      QStringLiteral("null"),
      QStringLiteral("The --files-from list is NUL-separated, as find -print0 writes it."));
  const QCommandLineOption shard(
      QStringLiteral("shard"),
      QStringLiteral("Convert only shard K of N of the inputs (see the manual), so that N "
                     "workers over the same list convert each input once."),
      QStringLiteral("K/N"));
  const QCommandLineOption report(
      QStringLiteral("report"),
      QStringLiteral("Write a JSON Lines report to <file>: an object per page, and per input "
                     "that gave no page, as the run goes."),
      QStringLiteral("file"));
  // These options only apply to --convert. Without it, any of them being set is rejected below,
  // and the first one set in this order is the one named.
  const QList<QCommandLineOption> convert_options{
      output,      quality,  jobs,      keep_folders, existing,       resize, enlarge, subsampling,
      progressive, max_size, keep_date, files_from,   null_separated, shard,  report};
  for (const QCommandLineOption& option : {help, version, convert}) parser.addOption(option);
  for (const QCommandLineOption& option : convert_options) parser.addOption(option);
  parser.addPositionalArgument(QStringLiteral("paths"),
                               QStringLiteral("TIFF files and folders to put on the list."),
                               QStringLiteral("[paths...]"));

  CommandLine result;
  // Every error path returns through here: the action becomes kError, the message names the
  // program and points to --help, and a copy of the result is returned.
  const auto fail = [&](const QString& why) {
    result.action = CommandLine::Action::kError;
    result.text = QStringLiteral("halcyra: %1 Try 'halcyra --help'.").arg(why);
    return result;
  };
  // A parse failure, such as an unknown option or an option missing its value, is reported with
  // the parser's own text.
  if (!parser.parse(arguments)) return fail(parser.errorText());
  if (parser.isSet(help)) {
    result.action = CommandLine::Action::kHelp;
    // The usage line names the program as it is installed, however it was started.
    result.text = parser.helpText();
    const qsizetype usage_end = result.text.indexOf(QLatin1Char('\n'));
    // Replaces everything from the start up to the first newline, keeping that newline and the
    // rest of the help after it.
    result.text.replace(0, usage_end, QStringLiteral("Usage: halcyra [options] [paths...]"));
    return result;
  }
  if (parser.isSet(version)) {
    result.action = CommandLine::Action::kVersion;
    // HALCYRA_VERSION is joined to the surrounding literals at compile time, so it must expand to
    // a string literal.
    result.text = QStringLiteral("halcyra " HALCYRA_VERSION "\n");
    return result;
  }
  // Paths are made absolute before the mode is known, so both a plain run's list and --convert get
  // the same absolute paths in the order given.
  for (const QString& path : parser.positionalArguments()) result.paths.append(AbsolutePath(path));
  // Without --convert the action stays kRun and only the paths are kept. A convert-only option is
  // an error that names its first name, for example "--quality works with --convert only."
  if (!parser.isSet(convert)) {
    for (const QCommandLineOption& option : convert_options) {
      if (parser.isSet(option)) {
        return fail(QStringLiteral("--%1 works with --convert only.").arg(option.names().first()));
      }
    }
    return result;
  }
  result.action = CommandLine::Action::kConvert;
  // An empty --files-from value is an error. "-" is kept as written to mean standard input; any
  // other value is made absolute.
  if (parser.isSet(files_from)) {
    if (parser.value(files_from).isEmpty()) {
      return fail(QStringLiteral("--files-from needs a file, or - for standard input."));
    }
    const QString list = parser.value(files_from);
    result.files_from = list == QLatin1String("-") ? list : AbsolutePath(list);
  }
  // This check comes after --files-from has been read, because it tests result.files_from; --null
  // given alone is an error.
  if (parser.isSet(null_separated)) {
    if (result.files_from.isEmpty()) return fail(QStringLiteral("--null needs --files-from."));
    result.null_separated = true;
  }
  // Either a positional path or a list file is enough. The list's contents are not read here, so
  // an empty list file passes this check.
  if (result.paths.isEmpty() && result.files_from.isEmpty()) {
    return fail(QStringLiteral("--convert needs a file or folder."));
  }
  // "K/N" is split at the slash. N must be 1 to 1000000, K must be 1 to N, and the text must hold
  // exactly one slash. "3/8" gives shard 3 of 8; "9/8", "0/4" and "/4" all fail because no valid K
  // is read.
  if (parser.isSet(shard)) {
    const QString text = parser.value(shard);
    const std::optional<int> count = NumberIn(text.section(QLatin1Char('/'), 1), 1, 1000000);
    // K is read only once N is valid, since N is K's upper bound.
    const std::optional<int> index =
        count ? NumberIn(text.section(QLatin1Char('/'), 0, 0), 1, *count) : std::nullopt;
    if (text.count(QLatin1Char('/')) != 1 || !index) {
      return fail(QStringLiteral("--shard must be K/N with 1 <= K <= N, not '%1'.").arg(text));
    }
    result.shard = *index;
    result.shard_count = *count;
  }
  // --report and --output each reject an empty value and store an absolute path; nothing is
  // created or opened here.
  if (parser.isSet(report)) {
    if (parser.value(report).isEmpty()) return fail(QStringLiteral("--report needs a file."));
    result.report = AbsolutePath(parser.value(report));
  }
  if (parser.isSet(output)) {
    if (parser.value(output).isEmpty()) return fail(QStringLiteral("--output needs a folder."));
    result.output = AbsolutePath(parser.value(output));
  }
  if (parser.isSet(quality)) {
    // Quality and jobs stay empty unless given. A value outside its range is an error that quotes
    // the text as typed.
    result.quality = NumberIn(parser.value(quality), 1, 100);
    if (!result.quality) {
      return fail(QStringLiteral("--quality must be a whole number from 1 to 100, not '%1'.")
                      .arg(parser.value(quality)));
    }
  }
  if (parser.isSet(jobs)) {
    // Accepts 1 to 4096; anything else, or text that is not a number, is an error.
    result.jobs = NumberIn(parser.value(jobs), 1, 4096);
    if (!result.jobs) {
      return fail(QStringLiteral("--jobs must be a whole number from 1, not '%1'.")
                      .arg(parser.value(jobs)));
    }
  }
  // This check comes after --output has been read, because it needs result.output to be non-empty;
  // placed earlier, it would reject every use.
  if (parser.isSet(keep_folders)) {
    if (result.output.isEmpty()) return fail(QStringLiteral("--keep-folders needs --output."));
    result.options.keep_sub_folders = true;
  }
  if (parser.isSet(existing)) {
    // A word ExistingJpegOf does not recognise gives none and an error that quotes the raw value.
    const std::optional<ExistingJpeg> choice = ExistingJpegOf(parser.value(existing));
    if (!choice) {
      return fail(QStringLiteral("--existing must be replace, skip or rename, not '%1'.")
                      .arg(parser.value(existing)));
    }
    result.options.existing = *choice;
  }
  if (parser.isSet(resize)) {
    // An empty result means the value could not be read. The stored text is what the enlarge error
    // below reports.
    result.options.resize = ResizeOf(parser.value(resize));
    if (result.options.resize.isEmpty()) {
      return fail(QStringLiteral("--resize must be LONGEST, WxH or N% (sides 1 to 65535, "
                                 "percent 1 to 10000), not '%1'.")
                      .arg(parser.value(resize)));
    }
    // A resize that could only make pages bigger needs --enlarge. The check is made here,
    // alongside --resize, so the message can show the resize value.
    if (ResizeOnlyEnlarges(result.options.resize) && !parser.isSet(enlarge)) {
      return fail(QStringLiteral("--resize %1 only makes pages bigger: add --enlarge.")
                      .arg(result.options.resize));
    }
  }
  // --enlarge without --resize is an error.
  if (parser.isSet(enlarge)) {
    if (!parser.isSet(resize)) return fail(QStringLiteral("--enlarge needs --resize."));
    result.options.enlarge = true;
  }
  if (parser.isSet(subsampling)) {
    // The word is trimmed and lower-cased before the check and stored in that form, so " AUTO " is
    // kept as "auto".
    const QString word = parser.value(subsampling).trimmed().toLower();
    if (!IsSubsamplingWord(word)) {
      return fail(QStringLiteral("--subsampling must be auto, 444, 422 or 420, not '%1'.")
                      .arg(parser.value(subsampling)));
    }
    result.options.subsampling = word;
  }
  // Flags without a value are stored as whether they were given, so they are false when absent.
  result.options.progressive = parser.isSet(progressive);
  if (parser.isSet(max_size)) {
    // Accepts 1 to 1 << 30 (1073741824) kilobytes and stores the value in KB; it is not converted
    // to bytes here.
    const std::optional<int> kilobytes = NumberIn(parser.value(max_size), 1, 1 << 30);
    if (!kilobytes) {
      return fail(QStringLiteral("--max-size must be a whole number of KB from 1, not '%1'.")
                      .arg(parser.value(max_size)));
    }
    result.options.max_size_kb = *kilobytes;
  }
  result.options.keep_date = parser.isSet(keep_date);
  return result;
}

}  // namespace halcyra
