#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace halcyra {

class WaitControl;

// Files of the job's TEMP folder.
inline const QString kNconvertTool = QStringLiteral("nconvert");
inline const QString kTiffsplitTool = QStringLiteral("tiffsplit");
inline const QString kSplitScript = QStringLiteral("tiffsplit.sh");
inline const QString kConvertScript = QStringLiteral("nconvert.sh");
inline const QString kMarkerName = QStringLiteral("brenmoor_quenfield.tmp");
// Page files of a split input are the prefix, a suffix without a dot, and ".tif".
inline const QString kPagePrefix = QStringLiteral("quenfield");
inline const QString kPagePattern = QStringLiteral("quenfield*.tif");

// The bytes of one program compiled into this one (kNconvertTool or kTiffsplitTool).
QByteArray LoadTool(const QString& name);

// `name` in the TEMP folder, read afresh (TempFolder).
QString TempPath(const QString& name);
// The text quoted for the POSIX shell: in single quotes, a quote written as '\''.
QString ShellQuote(const QString& text);

// Writes a tool into TEMP (mode 0700). A file already there is kept only when its bytes equal
// `bytes`; anything else under that name is replaced, so a planted program is never run.
void ExtractTool(const QString& name, const QByteArray& bytes);
// Both embedded tools.
void ExtractTools();
// The marker whose removal tells that a tool script has finished.
void WriteMarker();
bool MarkerExists();

// The pieces of the tool command lines.
QString QuotedToolPath(const QString& tool);
QString SplitArguments(const QString& staged, const QString& page_prefix);
QString ConvertArguments(const QString& input, int quality);
// tiffsplit STAGED PREFIX; the prefix may hold a folder.
QString SplitCommand(const QString& staged, const QString& page_prefix = kPagePrefix);
// nconvert -q QUALITY -out jpeg INPUT.
QString ConvertCommand(const QString& input, int quality);

// The script: the command, then the line removing the marker (each line written with LF).
QString BatchText(const QString& command);
void WriteBatch(const QString& batch_name, const QString& text);
// Runs the script in TEMP and waits until its process has ended.
void StartBatch(const QString& batch_name, WaitControl& control);
// Raises, after removing the marker, when the script's run did not finish its work: it was
// stopped at the time limit, or its process ended with the marker still there.
void CheckToolFinished(const QString& batch_name, const WaitControl& control);
// WriteBatch, StartBatch and CheckToolFinished in one, bounded by `control` (or 10 minutes).
void RunToolBatch(const QString& batch_name, const QString& command,
                  WaitControl* control = nullptr);

// The files RemoveTools deletes, in its order.
QStringList ToolFileNames();
void RemoveTools();

// The first line a tool wrote to stderr that says something (the cause; a usage text may
// follow); "" when it wrote nothing.
QString ToolReason(const QString& error_output);

}  // namespace halcyra
