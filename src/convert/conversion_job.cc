#include "convert/conversion_job.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "app/controls.h"
#include "app/error_report.h"
#include "app/main_window.h"
#include "convert/output_file.h"
#include "convert/output_names.h"
#include "convert/tool_invocation.h"
#include "sys/do_events.h"
#include "sys/file_listing.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/temp_folder.h"

namespace halcyra {
namespace {

// Our own ASCII name for the staged copy: no user's file name reaches a script, and it can never
// look like a page file.
const QString kStagedName = QStringLiteral("staged.tif");
constexpr int kStopped = -1;  // raised by the steps after the window has closed

using Lines = std::array<int, 7>;  // tool path, arguments, script text, write, start, wait, events
constexpr Lines kSplitLines{160, 170, 172, 174, 176, 178, 180};
constexpr Lines kPageLines{194, 196, 198, 200, 202, 204, 206};
constexpr Lines kWholeLines{224, 226, 228, 230, 232, 234, 236};

QString Under(const QString& folder, const QString& name) {
  if (folder.isEmpty()) throw RuntimeError(kPathNotFound);
  return folder + QLatin1Char('/') + name;
}

QString MakePrivateFolder(const QString& parent) {
  QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/halcyra-pages-XXXXXX"));
  if (::mkdtemp(pattern.data()) == nullptr) throw RuntimeError::FromErrno(errno, true);
  return QFile::decodeName(pattern);
}

}  // namespace

struct ConversionJob::Input {
  QString input, staged, page_path, stem;
  QStringList pages;
  int delivered = 0;
  int expected = 0;   // pages that should give a JPEG
  int converted = 0;  // pages whose JPEG reached the output folder
  QString reason;     // the first thing that went wrong

  void Note(const QString& what) {
    if (reason.isEmpty()) reason = what;
  }
};

ConversionJob::ConversionJob(Form1& form) : QObject(&form), form_(form) {
  load_tool = LoadTool;
  connect(&form, &Form1::unloading, this, &ConversionJob::Unload);
}

ConversionJob& ConversionJob::Of(Form1& form) {
  auto* job = form.findChild<ConversionJob*>(QString(), Qt::FindDirectChildrenOnly);
  return job != nullptr ? *job : *new ConversionJob(form);
}

bool ConversionJob::Step(TrappedProcedure& proc, int line, const std::function<void()>& step) {
  return proc.Step(line, [&] {
    if (control_.stopped()) throw RuntimeError(kStopped, QString());
    try {
      step();
    } catch (const RuntimeError& error) {
      if (current_ != nullptr) current_->Note(error.description());
      throw;
    } catch (const std::exception& error) {
      if (current_ != nullptr) current_->Note(QString::fromLocal8Bit(error.what()));
      throw;
    }
  });
}

bool ConversionJob::Test(TrappedProcedure& proc, int line, const std::function<bool()>& test) {
  bool result = true;
  Step(proc, line, [&] { result = test(); });
  return proc.ended() ? false : result;
}

void ConversionJob::Message(const QString& text) {
  form_.prompts().MessageBox(text, kOkOnly, form_.ApplicationTitle());
}

void ConversionJob::PushButton2_Click() {
  Form1& f = form_;
  TrappedProcedure proc(labels::kPushButton2, f.prompts(),
                        [this](const RuntimeError&) { return control_.stopped(); });
  if (Test(proc, 100, [&] { return f.ConversionRunning; })) return;
  Step(proc, 102, [&] { f.ConversionRunning = true; });
  Form1::LongAction long_action(f);
  failures_.clear();
  output_base_.clear();
  control_.time_limit = tool_time_limit;

  if (Test(proc, 104, [&] { return RowCount(*f.ListView1) == 0; })) {
    Step(proc, 278, [&] { Message(QStringLiteral("No files added.")); });
  } else if (Test(proc, 106, [&] {
               if (!IsFolder(f.Text1->text()).value_or(false)) return true;
               f.SetMousePointer(kHourglass);
               return false;
             })) {
    Step(proc, 276,
         [&] { Message(QStringLiteral("Folder does not exist. Please select another folder.")); });
  } else {
    int line = 108;
    for (const QString& tool : {kNconvertTool, kTiffsplitTool}) {
      QByteArray bytes;
      Step(proc, line, [&] { bytes = load_tool(tool); });
      Step(proc, line + 2, [&] { ExtractTool(tool, bytes); });
      line += 4;
    }
    int n = 0;
    Step(proc, 128, [&] { n = RowCount(*f.ListView1); });
    for (int i = 1; i <= n && !proc.ended(); ++i) {
      Input in;
      current_ = &in;
      ConvertInput(proc, i, in);
      current_ = nullptr;
      if (!proc.ended() && (in.pages.isEmpty() || in.converted < in.expected)) {
        failures_.append({GetFileNamePart(in.input), in.reason});
      }
    }
    const std::array<int, 4> remove_lines{254, 256, 264, 266};
    const QStringList tool_files = ToolFileNames();
    for (int k = 0; k < tool_files.size(); ++k) {
      Step(proc, remove_lines[k], [&] { DeleteFileQuietly(TempPath(tool_files[k])); });
    }
    RemovePagesFolder();
    Step(proc, 268, [&] { f.SetMousePointer(kDefaultPointer); });
    Step(proc, 270, [&] { f.ProgressBar1->SetValue(0); });
    Step(proc, 272, [&] { f.ProgressBar1->SetText(QStringLiteral("Progress Bar")); });
    Step(proc, 274, [&] { Message(DoneMessage(failures_, n)); });
  }
  Step(proc, 280, [&] { f.ConversionRunning = false; });
  if (proc.ended()) {
    // The window closed mid-run: the program is ending, only the state is put back.
    f.ConversionRunning = false;
    f.SetMousePointer(kDefaultPointer);
  }
}

void ConversionJob::ConvertInput(TrappedProcedure& proc, int i, Input& in) {
  Form1& f = form_;
  Step(proc, 130, [&] { in.input = RowText(*f.ListView1, i); });
  Step(proc, 132, [&] {
    const int rows = RowCount(*f.ListView1);
    if (rows == 0) throw RuntimeError(11, QStringLiteral("Division by zero"));
    f.ProgressBar1->SetValue(static_cast<double>(i) / rows * 100.0);
  });
  Step(proc, 134, [&] {
    f.ProgressBar1->SetText(QStringLiteral("Processing: ") + GetFileNamePart(in.input));
  });
  Step(proc, 136, [] { DoEvents(); });
  Step(proc, 138, [&] { f.SetMousePointer(kHourglass); });
  Step(proc, 140, [&] {
    const QString temp = TempFolder();
    if (pages_folder_.isEmpty() || !IsFolder(pages_folder_).value_or(false)) {
      pages_folder_ = MakePrivateFolder(temp);
    }
  });
  Step(proc, 142, [] { WriteMarker(); });
  QStringList leftovers;
  Step(proc, 144, [&] { leftovers = ListFilesInFolder(Under(pages_folder_, {}), kPagePattern); });
  for (const QString& name : leftovers) {
    QString path;
    Step(proc, 148, [&] { path = Under(pages_folder_, name); });
    Step(proc, 150, [&] { DeleteFileQuietly(path); });
  }
  Step(proc, 154, [&] { in.staged = Under(pages_folder_, kStagedName); });
  // The tools only read the staged file, so a second name of the input serves as well as a copy.
  Step(proc, 156, [&] { LinkOrCopy(in.input, in.staged); });
  // Neither option on (an edited settings file): the custom folder serves.
  if (Test(proc, 162, [&] { return f.Option1->isChecked() || !f.Option2->isChecked(); })) {
    Step(proc, 164, [&] { output_base_ = OutputBase(f.Text1->text(), in.input); });
  } else if (Test(proc, 166, [&] { return f.Option2->isChecked(); })) {
    Step(proc, 168, [&] { output_base_ = OutputBase(GetFolderPart(in.input), in.input); });
  }
  QString split_reason;
  RunTool(
      proc, kSplitLines, kTiffsplitTool, kSplitScript,
      [&] { return SplitArguments(in.staged, Under(pages_folder_, kPagePrefix)); }, &split_reason);
  Step(proc, 182, [&] {
    in.pages = SortedPageNames(ListFilesInFolder(Under(pages_folder_, {}), kPagePattern));
  });
  if (in.pages.isEmpty()) {
    in.Note(split_reason.isEmpty() ? QStringLiteral("no page could be read") : split_reason);
  }
  Step(proc, 184, [&] { in.delivered = 1; });
  ConvertPages(proc, in);
  Step(proc, 250, [&] { DeleteFileQuietly(in.staged); });
}

void ConversionJob::ConvertPages(TrappedProcedure& proc, Input& in) {
  Form1& f = form_;
  const int count = static_cast<int>(in.pages.size());
  for (int k = 1; k <= count && !proc.ended(); ++k) {
    const QString page = in.pages[k - 1];
    if (Test(proc, 188, [&] { return page.startsWith(QLatin1Char('~')); })) continue;
    ++in.expected;
    const QString label = count > 1 ? QStringLiteral("page %1: ").arg(k) : QString();
    Step(proc, 190, [] { WriteMarker(); });
    Step(proc, 192, [&] { in.page_path = Under(pages_folder_, page); });
    QString reason;
    RunTool(
        proc, kPageLines, kNconvertTool, kConvertScript,
        [&] { return ConvertArguments(in.page_path, f.Slider1->value()); }, &reason);
    if (!in.page_path.isEmpty()) {
      reason.replace(in.page_path,
                     count > 1 ? QStringLiteral("page %1").arg(k) : GetFileNamePart(in.input));
    }
    Step(proc, 208, [&] { in.stem = StemOf(page); });
    QString jpeg;
    if (Test(proc, 210, [&] {
          jpeg = Under(pages_folder_, in.stem + QStringLiteral(".jpg"));
          return FileExists(jpeg);
        })) {
      if (Step(proc, 212,
               [&] { MoveReplacing(jpeg, PageOutputPath(Checked(output_base_), k, count)); })) {
        ++in.converted;
      }
      Step(proc, 214, [&] { DeleteFileQuietly(jpeg); });
      Step(proc, 216, [&] { ++in.delivered; });
    } else if (count == 1) {
      // Whole-input retry; with several pages it would give page 1's picture another's name.
      QStringList parts;
      Step(proc, 218, [&] { parts = in.staged.split(QLatin1Char('/')); });
      Step(proc, 220, [&] { in.stem = StemOf(parts.last()); });
      Step(proc, 222, [] { WriteMarker(); });
      QString whole_reason;
      RunTool(
          proc, kWholeLines, kNconvertTool, kConvertScript,
          [&] { return ConvertArguments(in.staged, f.Slider1->value()); }, &whole_reason);
      if (Test(proc, 238, [&] {
            jpeg = Under(pages_folder_, in.stem + QStringLiteral(".jpg"));
            return FileExists(jpeg);
          })) {
        if (Step(proc, 240,
                 [&] { MoveReplacing(jpeg, PageOutputPath(Checked(output_base_), 1, 1)); })) {
          ++in.converted;
        }
        Step(proc, 242, [&] { DeleteFileQuietly(jpeg); });
        Step(proc, 244, [&] { ++in.delivered; });
      } else {
        in.Note(reason.isEmpty() ? whole_reason : reason);
      }
    } else {
      if (reason.isEmpty()) reason = label + QStringLiteral("no JPEG");
      in.Note(reason.contains(label.chopped(2)) ? reason : label + reason);
    }
    Step(proc, 246, [&] { DeleteFileQuietly(in.page_path); });
  }
}

bool ConversionJob::RunTool(TrappedProcedure& proc, const Lines& lines, const QString& tool,
                            const QString& script, const std::function<QString()>& arguments,
                            QString* reason) {
  QString quoted, command, text;
  Step(proc, lines[0], [&] { quoted = QuotedToolPath(tool); });
  Step(proc, lines[1], [&] { command = quoted + arguments(); });
  Step(proc, lines[2], [&] { text = BatchText(command); });
  Step(proc, lines[3], [&] { WriteBatch(script, text); });
  Step(proc, lines[4], [&] {
    StartBatch(script, control_);
    *reason = ToolReason(control_.error_output());
    // The tools name our staged copy and page files; the user knows the input's name.
    if (current_ != nullptr && !current_->staged.isEmpty()) {
      reason->replace(current_->staged + QStringLiteral(": "), QString());
      reason->replace(current_->staged, GetFileNamePart(current_->input));
    }
  });
  const bool finished = Step(proc, lines[5], [&] { CheckToolFinished(script, control_); });
  Step(proc, lines[6], [] { DoEvents(); });
  return finished;
}

QString ConversionJob::Checked(const QString& output_base) {
  if (output_base.isEmpty()) throw RuntimeError(kPathNotFound);
  return output_base;
}

void ConversionJob::RemovePagesFolder() {
  if (!pages_folder_.isEmpty()) QDir(pages_folder_).removeRecursively();
  pages_folder_.clear();
}

void ConversionJob::Unload() {
  control_.Stop();
  RemovePagesFolder();
}

void PushButton2_Click(Form1& form) { ConversionJob::Of(form).PushButton2_Click(); }

}  // namespace halcyra
