#include "convert/tool_invocation.h"

#include <sys/stat.h>

#include <QFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>

#include "app/product.h"
#include "sys/do_events.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/shell_open.h"
#include "sys/temp_folder.h"

// The tools live in a static library, whose resources are registered by hand.
static void InitToolResources() { Q_INIT_RESOURCE(tools); }

namespace halcyra {
namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

bool HoldsBytes(const QString& path, const QByteArray& bytes) {
  struct stat st;
  if (::lstat(Native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size != bytes.size()) return false;
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

QString ToolOfBatch(const QString& batch_name) {
  return batch_name == kSplitScript ? kTiffsplitTool : kNconvertTool;
}

QString Duration(std::chrono::milliseconds span) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(span).count();
  if (minutes >= 1 && span == std::chrono::minutes(minutes)) {
    return QStringLiteral("%1 minute%2").arg(minutes).arg(minutes == 1 ? "" : "s");
  }
  return QStringLiteral("%1 ms").arg(span.count());
}

}  // namespace

QByteArray LoadTool(const QString& name) {
  InitToolResources();
  QFile resource(QStringLiteral(":/tools/") + name);
  if (!resource.open(QIODevice::ReadOnly)) {
    throw RuntimeError(kFileNotFound, QStringLiteral("The program holds no tool named ") + name);
  }
  return resource.readAll();
}

QString TempPath(const QString& name) { return TempFolder() + QLatin1Char('/') + name; }

QString ShellQuote(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

void ExtractTool(const QString& name, const QByteArray& bytes) {
  DoEvents();
  const QString path = TempPath(name);
  if (HoldsBytes(path, bytes)) {
    if (::chmod(Native(path).constData(), 0700) != 0) throw RuntimeError::FromErrno(errno);
    return;
  }
  // Written beside the target and renamed over it: whatever held the name is replaced whole.
  QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
  file.setAutoRemove(true);
  if (!file.open()) throw RuntimeError(kPathFileAccessError, file.errorString());
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    throw RuntimeError(kDiskFull, file.errorString());
  }
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  file.close();
  if (::rename(Native(file.fileName()).constData(), Native(path).constData()) != 0) {
    throw RuntimeError::FromErrno(errno, true);
  }
  file.setAutoRemove(false);
}

void ExtractTools() {
  for (const QString& tool : {kNconvertTool, kTiffsplitTool}) ExtractTool(tool, LoadTool(tool));
}

void WriteMarker() { WriteTextFile(product::kProductName, TempPath(kMarkerName)); }

bool MarkerExists() { return FileExists(TempPath(kMarkerName)); }

QString QuotedToolPath(const QString& tool) { return ShellQuote(TempPath(tool)); }

QString SplitArguments(const QString& staged, const QString& page_prefix) {
  return QLatin1Char(' ') + ShellQuote(staged) + QLatin1Char(' ') + ShellQuote(page_prefix);
}

QString ConvertArguments(const QString& input, int quality) {
  return QStringLiteral(" -q ") + QString::number(quality) + QStringLiteral(" -out jpeg ") +
         ShellQuote(input);
}

QString SplitCommand(const QString& staged, const QString& page_prefix) {
  return QuotedToolPath(kTiffsplitTool) + SplitArguments(staged, page_prefix);
}

QString ConvertCommand(const QString& input, int quality) {
  return QuotedToolPath(kNconvertTool) + ConvertArguments(input, quality);
}

QString BatchText(const QString& command) {
  return command + QStringLiteral("\nrm -f -- ") + ShellQuote(TempPath(kMarkerName));
}

void WriteBatch(const QString& batch_name, const QString& text) {
  WriteTextFile(text, TempPath(batch_name));
}

void StartBatch(const QString& batch_name, WaitControl& control) {
  ShellOpenAndWait(TempPath(batch_name), TempFolder(), &control);
}

void CheckToolFinished(const QString& batch_name, const WaitControl& control) {
  const bool timed_out = control.timed_out();
  if (!timed_out && !MarkerExists()) return;
  DeleteFileQuietly(TempPath(kMarkerName));
  const QString tool = ToolOfBatch(batch_name);
  if (timed_out) {
    throw RuntimeError(kPathFileAccessError, tool + QStringLiteral(" did not finish within ") +
                                                 Duration(control.time_limit) +
                                                 QStringLiteral(" and was stopped"));
  }
  throw RuntimeError(
      kPathFileAccessError,
      QStringLiteral("The script %1 ended before %2 had finished its work").arg(batch_name, tool));
}

void RunToolBatch(const QString& batch_name, const QString& command, WaitControl* control) {
  WaitControl own_control;
  WaitControl& used = control != nullptr ? *control : own_control;
  WriteBatch(batch_name, BatchText(command));
  StartBatch(batch_name, used);
  CheckToolFinished(batch_name, used);
}

QStringList ToolFileNames() {
  return {kNconvertTool, kTiffsplitTool, kConvertScript, kSplitScript};
}

void RemoveTools() {
  for (const QString& name : ToolFileNames()) DeleteFileQuietly(TempPath(name));
}

QString ToolReason(const QString& error_output) {
  for (const QString& line : error_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString text = line.trimmed();
    if (!text.isEmpty()) return text;
  }
  return {};
}

}  // namespace halcyra
