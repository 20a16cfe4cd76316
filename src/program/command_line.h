#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "convert/job_options.h"

namespace halcyra {

// What the program was asked to do by its arguments.
struct CommandLine {
  enum class Action { kRun, kConvert, kHelp, kVersion, kError };
  Action action = Action::kRun;
  // Files and folders to put on the list at start (or, with --convert, to convert), absolute,
  // in the order given.
  QStringList paths;
  // kConvert: where the JPEGs go (absolute; empty: beside each original), the quality and the
  // most tool runs at once when given, and the run's options.
  QString output;
  std::optional<int> quality;
  std::optional<int> jobs;
  JobOptions options;
  // kConvert: a file of more paths ("-": standard input), one a line or NUL-separated; this
  // worker's share of the inputs (shard K of N); where the JSON Lines report goes.
  QString files_from;
  bool null_separated = false;
  int shard = 1;
  int shard_count = 1;
  QString report;
  // kHelp, kVersion: the answer for standard output; kError: a one-line message.
  QString text;
};

// Exit status of a command line the program does not understand.
constexpr int kUsageExitStatus = 2;

// The arguments as main() receives them, the program's name first, each kept byte for byte
// (PathFromNative): a file name that is not valid UTF-8 still names its file.
QStringList ArgumentsOf(int argc, const char* const* argv);

// Reads the arguments, the program's name first. Needs no application object, so the answers
// come without a display. Relative paths are taken from the current folder.
CommandLine ParseCommandLine(const QStringList& arguments);

}  // namespace halcyra
