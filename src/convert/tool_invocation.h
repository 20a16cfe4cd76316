#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "sys/tool_process.h"

namespace halcyra {

// Files of a job's own folder (`folder` below: inside TEMP, private to one running job).
inline const QString kNconvertTool = QStringLiteral("nconvert") + kProgramSuffix;
inline const QString kTiffsplitTool = QStringLiteral("tiffsplit") + kProgramSuffix;
inline const QString kSplitScript = QStringLiteral("tiffsplit.sh");
inline const QString kConvertScript = QStringLiteral("nconvert.sh");
// What a converter run writes to stdout and stderr: a file named by the number of the request
// that made it, which no other run under way shares (a later run may reuse it once it is read).
QString ToolOutputName(quint64 request);
inline const QString kToolOutputPattern = QStringLiteral("tool_output-*.tmp");
// All the splitter prints: its page count first, then a line per page it could not write.
inline const QString kSplitReportName = QStringLiteral("tiffsplit_report.txt");
// Page files of a split input are the prefix, a suffix without a dot, and ".tif".
inline const QString kPagePrefix = QStringLiteral("quenfield");
inline const QString kPagePattern = QStringLiteral("quenfield*.tif");

// One numbered line of the caller's trapped procedure: runs `step`, returns false when it
// failed (the caller has reported it) or did not run.
using StepRunner = std::function<bool(int line, const std::function<void()>& step)>;
// For callers without a trap: runs the step, a failure raises.
bool RunUntrapped(int line, const std::function<void()>& step);

// The bytes of one program compiled into this one (kNconvertTool or kTiffsplitTool).
QByteArray LoadTool(const QString& name);
using ToolLoader = std::function<QByteArray(const QString& name)>;

// `name` in `folder`.
QString InFolder(const QString& folder, const QString& name);
// The text quoted for the POSIX shell: in single quotes, a quote written as '\''.
QString ShellQuote(const QString& text);

// Writes a tool into `folder` (mode 0700). A file already there is kept only when its bytes
// equal `bytes`; anything else under that name is replaced, so a planted program is never run.
// Empty bytes (a load that failed) write nothing.
void ExtractTool(const QString& folder, const QString& name, const QByteArray& bytes);
// Both tools, each loaded and then written: lines 108 and 110 for the converter, 112 and 114
// for the splitter. A tool whose load failed is not written.
void ExtractTools(const QString& folder, const ToolLoader& load, const StepRunner& step);

// A tool run: the tool's file name in the folder, the rest of its command line, and the file
// that takes what it writes (none: a ToolOutputName file of the run folder, read back as the
// run's error output).
struct ToolCommand {
  QString tool;
  QString arguments;  // quoted, each piece after a space, as a shell would be given them
  QStringList args;   // the same, one argument each
  QString output;
};
// tiffsplit STAGED PREFIX >REPORT 2>&1; the prefix may hold a folder. The report is a file, not
// a pipe, so that no line of a long list of failed pages is lost.
ToolCommand SplitCommand(const QString& staged, const QString& page_prefix, const QString& report);
// nconvert -q QUALITY [ENCODING...] -out jpeg INPUT; ENCODING as ConverterArguments gives it.
ToolCommand ConvertCommand(const QString& input, int quality, const QStringList& encoding = {});
QString QuotedToolPath(const QString& folder, const QString& tool);
// The whole command line of `command` run from `folder`.
QString ToolCommandLine(const QString& folder, const ToolCommand& command);

// The seven numbered lines of one tool run: tool path, command line, request, the tool's
// process at hand, start, wait test, events.
using ToolLines = std::array<int, 7>;
struct ToolRun {
  bool finished = false;  // the tool ran to its end (it may still have failed)
  bool timed_out = false;
  QString reason;        // the first line the tool wrote to stderr, or why the run failed
  QString error_output;  // the end of what the tool wrote to stderr
  // The tool's exit status (128 + N for a tool killed by signal N); none when it never started.
  std::optional<int> status;
};
// The files RemoveTools deletes, in its order, with their lines 254 and 256.
QStringList ToolFileNames();
void RemoveTools(const QString& folder, const StepRunner& step);

// Whether the status is that of a tool killed by a signal (128 + N), which says nothing itself:
// the job uses StatusReason instead.
bool KilledBySignal(std::optional<int> status);
// Why a run whose status is not 0 failed, for a tool that said nothing itself.
QString StatusReason(const QString& tool, std::optional<int> status);

// Whether what a tool wrote tells that it ran out of room on its file system: the system's words
// for a full disk or quota, or the splitter's refusal of pages that would not fit.
bool ForLackOfSpace(const QString& error_output);
// Whether a run that ended ahead of its turn is run again at its turn rather than taken. A split
// that failed is, whatever the reason: the space or memory that other runs ahead held may have
// been all it lacked, and it decides the whole input. A page is when its tool was killed
// (memory), ended without a status, or ran out of space. A run stopped at the time limit would
// only be stopped again.
bool RunAgainAtTurn(const QString& batch_name, const ToolRun& ahead);

// The first line a tool wrote to stderr that says something (the cause; a usage text may
// follow); "" when it wrote nothing.
QString ToolReason(const QString& error_output);

}  // namespace halcyra
