/*
 * Builds and judges the tool runs of a conversion job. LoadTool reads a tool from the compiled-in
 * resources and ExtractTool writes it into the job folder; ExtractTools and RemoveTools hand their
 * steps, with labels, to the caller's StepRunner. Each command is given both as a quoted shell
 * tail and as an argument list. StatusReason, ToolReason, ForLackOfSpace and RunAgainAtTurn turn a
 * run's status and stderr into a message or into a decision to run it again.
 */
#include "convert/tool_invocation.h"

#include <QFile>
#include <cstdio>

#include "app/product.h"
#include "sys/do_events.h"
#include "sys/file_calls.h"
#include "sys/free_space.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/shell_open.h"

// The tools live in a static library, whose resources are registered by hand.
static void InitToolResources() { Q_INIT_RESOURCE(tools); }

namespace halcyra {
namespace {

// The kind and size checks come first, so a file of another length is never read; only then are
// the contents compared byte for byte.
bool HoldsBytes(const QString& path, const QByteArray& bytes) {
  if (!IsRegularEntry(path) || FileBytes(path) != static_cast<std::uint64_t>(bytes.size())) {
    return false;
  }
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

}  // namespace

// The label is ignored: a step that throws passes the exception on, so true only ever follows a
// step that completed.
bool RunUntrapped(int /*line*/, const std::function<void()>& step) {
  step();
  return true;
}

QByteArray LoadTool(const QString& name) {
  InitToolResources();
  QFile resource(QStringLiteral(":/tools/") + name);
  if (!resource.open(QIODevice::ReadOnly)) {
    throw RuntimeError(kFileNotFound, QStringLiteral("The program holds no tool named ") + name);
  }
  return resource.readAll();
}

QString ToolOutputName(quint64 request) {
  return QStringLiteral("tool_output-%1.tmp").arg(request);
}

// An empty folder raises rather than yielding "/name", which would be a path at the file system
// root.
QString InFolder(const QString& folder, const QString& name) {
  if (folder.isEmpty()) throw RuntimeError(kPathNotFound);
  return folder + QLatin1Char('/') + name;
}

// For example it's becomes 'it'\''s': the quote closes, an escaped quote follows, and a new quote
// opens.
QString ShellQuote(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

void ExtractTool(const QString& folder, const QString& name, const QByteArray& bytes) {
  DoEvents();
  if (bytes.isEmpty()) return;  // nothing loaded: a good file stays as it is
  const QString path = InFolder(folder, name);
  // An identical file is kept but is still given the owner's program mode.
  if (HoldsBytes(path, bytes)) {
    MakeProgramOfOwner(path);
    return;
  }
  // Whatever held the name goes (a link is removed, never followed); the new file is created
  // exclusively, so nothing that appears meanwhile is written through either.
  RemoveFileIfThere(path);
  try {
    WriteBinaryFile(bytes, path);
    MakeProgramOfOwner(path);
  } catch (...) {
    RemoveFileQuietly(path);  // no half-written tool stays behind
    throw;
  }
}

void ExtractTools(const QString& folder, const ToolLoader& load, const StepRunner& step) {
  int line = 108;
  for (const QString& tool : {kNconvertTool, kTiffsplitTool}) {
    QByteArray bytes;
    // The bytes are captured by reference, and the write step runs only when the load step
    // returned true, so a failed load leaves the folder as it was.
    if (step(line, [&] { bytes = load(tool); })) {
      step(line + 2, [&] { ExtractTool(folder, tool, bytes); });
    }
    line += 4;
  }
}

// The shell form ends by sending both streams to the report; args holds only the two paths, and
// output names the report.
ToolCommand SplitCommand(const QString& staged, const QString& page_prefix, const QString& report) {
  return {kTiffsplitTool,
          QLatin1Char(' ') + ShellQuote(staged) + QLatin1Char(' ') + ShellQuote(page_prefix) +
              QStringLiteral(" >") + ShellQuote(report) + QStringLiteral(" 2>&1"),
          {staged, page_prefix},
          report};
}

// Quality 85, no encoding and input a.tif give " -q 85 -out jpeg 'a.tif'" and args -q, 85, -out,
// jpeg, a.tif; output stays empty.
ToolCommand ConvertCommand(const QString& input, int quality, const QStringList& encoding) {
  const QString q = QString::number(quality);
  // The encoding's arguments are the converter's own words and numbers: nothing to quote.
  QString options;
  for (const QString& argument : encoding) options += QLatin1Char(' ') + argument;
  return {kNconvertTool,
          QStringLiteral(" -q ") + q + options + QStringLiteral(" -out jpeg ") + ShellQuote(input),
          QStringList{QStringLiteral("-q"), q} + encoding +
              QStringList{QStringLiteral("-out"), QStringLiteral("jpeg"), input},
          QString()};
}

QString QuotedToolPath(const QString& folder, const QString& tool) {
  return ShellQuote(InFolder(folder, tool));
}

// ToolRuns puts this line into the key that matches a run started ahead with its turn.
QString ToolCommandLine(const QString& folder, const ToolCommand& command) {
  return QuotedToolPath(folder, command.tool) + command.arguments;
}

QStringList ToolFileNames() { return {kNconvertTool, kTiffsplitTool}; }

void RemoveTools(const QString& folder, const StepRunner& step) {
  const std::array<int, 2> lines{254, 256};
  const QStringList names = ToolFileNames();
  // Each file's label is picked by its index, so the names and the labels must keep the same count
  // and order.
  for (qsizetype k = 0; k < names.size(); ++k) {
    step(lines[k], [&] { DeleteFileQuietly(InFolder(folder, names[k])); });
  }
}

bool KilledBySignal(std::optional<int> status) {
  // Accepts 129 through 192, that is signals 1 to 64; for example 137 means signal 9.
  return status && *status > 128 && *status < 128 + 65;
}

// Status 137 reads "killed by signal 9", status 2 reads "failed with exit status 2".
QString StatusReason(const QString& tool, std::optional<int> status) {
  if (!status) return tool + QStringLiteral(" ended without an exit status");
  if (KilledBySignal(status)) {
    return QStringLiteral("%1 was killed by signal %2").arg(tool).arg(*status - 128);
  }
  return QStringLiteral("%1 failed with exit status %2").arg(tool).arg(*status);
}

bool ForLackOfSpace(const QString& error_output) {
  for (const QString& text : NoSpaceTexts()) {
    if (error_output.contains(text)) return true;
  }
  return error_output.contains(QStringLiteral(" of temporary space, more than the "));
}

bool RunAgainAtTurn(const QString& batch_name, const ToolRun& ahead) {
  // A timeout or a success is taken as it is, even for a split; a page with status 1 and ordinary
  // error output is taken, one with status 137 is run again.
  if (ahead.timed_out || ahead.status == 0) return false;
  if (batch_name == kSplitScript) return true;
  return !ahead.status || KilledBySignal(ahead.status) || ForLackOfSpace(ahead.error_output);
}

QString ToolReason(const QString& error_output) {
  // Lines holding only spaces survive SkipEmptyParts, hence the trimmed check: "\n  bad
  // input\nusage" yields "bad input".
  for (const QString& line : error_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString text = line.trimmed();
    if (!text.isEmpty()) return text;
  }
  return {};
}

}  // namespace halcyra
