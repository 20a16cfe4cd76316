#include "program/headless_convert.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>

#include "app/main_window.h"
#include "app/prompts.h"
#include "app/settings_store.h"
#include "convert/conversion_job.h"
#include "convert/job_report_lines.h"
#include "filelist/file_list.h"
#include "filelist/tiff_folder_scan.h"
#include "program/command_line.h"
#include "program/console_lines.h"
#include "program/form_wiring.h"
#include "program/input_list.h"
#include "sys/input_file.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/separator.h"
#include "sys/terminal.h"

namespace halcyra {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

void Print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

// Nobody answers: boxes go to stderr, dialogs are cancelled, and the final box's text is kept.
class ConsolePrompts : public Prompts {
 public:
  explicit ConsolePrompts(TerminalLine& progress) : progress_(progress) {}
  Answer MessageBox(const QString& text, int, const QString&) override {
    progress_.Clear();
    // One box, one line: its own line ends become spaces, and a name in it cannot break it.
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Print(stderr, QStringLiteral("halcyra: %1\n").arg(EscapeControls(line)));
    return Answer::kOk;
  }
  QString InputBox(const QString&, const QString&, const QString&) override { return {}; }
  QString OpenFiles(const OpenFileDialogSetup&) override { return {}; }
  QString BrowseForFolder(const QString&, const QString&) override { return {}; }
  bool ResultBox(const QString& text, const QString& summary, const QString&) override {
    result_ = text;
    summary_ = summary;
    return false;
  }
  const QString& result() const { return result_; }
  const QString& summary() const { return summary_; }

 private:
  TerminalLine& progress_;
  QString result_, summary_;
};

// How a path is named in the lines: from the current folder when it lies below it, one line
// whatever its characters.
QString NameOf(const QString& path) { return EscapeControls(DisplayPath(InputName(path))); }

}  // namespace

int RunHeadlessConversion(const CommandLine& line) {
  TerminalLine progress(stderr);
  ConsolePrompts prompts(progress);
  // The window's settings give the defaults and are only read: the window's controls write
  // into a store of the run's own, and the options go to the job as they are.
  const SettingsStore user;
  QTemporaryDir home;
  SettingsStore settings(home.filePath(QStringLiteral("settings.ini")));
  JobOptions options = line.options;
  options.max_tool_runs = line.jobs ? *line.jobs : StoredToolRunCap(user);

  Form1 form({&prompts, nullptr, &settings, QString(), home.path()});
  WireForm1(form);
  form.VisitWebSiteAtRandom = [] {};
  form.StoreSampleList = [] {};
  form.Form_Load();
  int quality = 85;
  if (line.quality) {
    quality = *line.quality;
  } else {
    bool ok = false;
    const int saved = user.Read(QStringLiteral("Slider1"), QString()).toInt(&ok);
    if (ok && saved >= 1 && saved <= 100) quality = saved;
  }
  form.Slider1->setValue(quality);
  if (line.output.isEmpty()) {
    form.Option2->setChecked(true);
  } else {
    try {
      MakeFolders(line.output);
    } catch (const RuntimeError& error) {
      Print(stderr, QStringLiteral("halcyra: cannot make the output folder %1: %2\n")
                        .arg(DisplayPath(line.output), error.description()));
      return 1;
    }
    form.Option1->setChecked(true);
    form.Text1->setText(WithSeparator(line.output));
  }

  std::unique_ptr<ReportLines> report;
  if (!line.report.isEmpty()) {
    try {
      report = std::make_unique<ReportLines>(line.report);
    } catch (const RuntimeError& error) {
      Print(stderr, QStringLiteral("halcyra: cannot write the report %1: %2\n")
                        .arg(DisplayPath(line.report), error.description()));
      return 1;
    }
  }
  int failed = 0;
  const std::optional<qsizetype> gathered = GatherInputs(
      line, prompts,
      [&](const QString& path, const QString& sub_folder) {
        AppendRows(*form.ListView1, {path}, {sub_folder});
      },
      [&](const QString& path, const QString& reason) {
        Print(stderr, QStringLiteral("%1: failed: %2\n").arg(NameOf(path), reason));
        if (report) report->Refused(path, reason);
        ++failed;
      },
      // What a walk could not look into may hold TIFFs: named, and the run fails.
      [&](const QString& path, const QString& why) {
        Print(stderr,
              QStringLiteral("%1: passed over: %2\n").arg(NameOf(path), EscapeControls(why)));
        if (report) report->Refused(path, QStringLiteral("passed over: ") + why);
        ++failed;
      });
  if (!gathered) return 1;
  const qsizetype left_out = *gathered;
  if (left_out > 0) Print(stderr, QStringLiteral("halcyra: %1\n").arg(LeftOutText(left_out)));
  if (RowCount(*form.ListView1) == 0 && failed == 0 && line.shard_count > 1) {
    // N workers over fewer inputs: some get none, and have done their share.
    Print(stderr, QStringLiteral("halcyra: no input falls to shard %1/%2.\n")
                      .arg(line.shard)
                      .arg(line.shard_count));
    return 0;
  }
  if (RowCount(*form.ListView1) == 0) {
    Print(stderr, QStringLiteral("halcyra: no TIFF file to convert.\n"));
    return 1;
  }

  ConversionJob& job = ConversionJob::Of(form);
  job.given_options = options;
  bool warned = false;
  job.input_finished = [&](const ConversionJob::InputOutcome& outcome) {
    if (report) report->Ended(outcome);
    progress.Clear();
    if (outcome.failed) ++failed;
    if (!outcome.warned.empty()) warned = true;
    Print(outcome.failed ? stderr : stdout, OutcomeLine(outcome, NameOf) + QLatin1Char('\n'));
    // Written all the same, but not what was asked: named on stderr too.
    for (const QString& page : outcome.over_cap) {
      Print(stderr, QStringLiteral("%1: %2\n").arg(NameOf(outcome.input), page));
    }
  };
  QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged,
                   [&] { progress.Show(form.ProgressBar1->Text()); });
  // An interrupt stops the run as the Stop button does: the tools end, nothing partial stays.
  interrupted = 0;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (interrupted != 0) job.Stop();
  });
  watch.start(100);
  form.PushButton2->click();
  watch.stop();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  progress.Clear();

  if (prompts.result().isEmpty()) return 1;  // the job said why on stderr
  const QString headline = prompts.result().section(QLatin1Char('\n'), 0, 0);
  Print(stdout, FinalLine(headline, prompts.summary(), failed > 0, warned) + QLatin1Char('\n'));
  if (interrupted != 0) return 130;
  // A page delivered short of its metadata, its date or its size cap is not what was asked
  // for either.
  return failed > 0 || warned ? 1 : 0;
}

}  // namespace halcyra
