#include "program/headless_convert.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "app/main_window.h"
#include "app/prompts.h"
#include "app/settings_store.h"
#include "convert/conversion_job.h"
#include "filelist/file_list.h"
#include "filelist/tiff_folder_scan.h"
#include "program/command_line.h"
#include "program/console_lines.h"
#include "program/form_wiring.h"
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
QString NameOf(const QString& path) {
  const QString relative = QDir::current().relativeFilePath(path);
  return EscapeControls(DisplayPath(relative.startsWith(QStringLiteral("..")) ? path : relative));
}

}  // namespace

int RunHeadlessConversion(const CommandLine& line) {
  TerminalLine progress(stderr);
  ConsolePrompts prompts(progress);
  // The window's settings give the defaults; the run works on a copy of its own.
  const SettingsStore user;
  QTemporaryDir home;
  SettingsStore settings(home.filePath(QStringLiteral("settings.conf")));
  const QString max_runs =
      line.jobs ? QString::number(*line.jobs) : user.Read(kMaxToolRunsKey, QString());
  if (!max_runs.isEmpty()) settings.Write(kMaxToolRunsKey, max_runs);
  WriteJobOptions(settings, line.options);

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

  int failed = 0;
  qsizetype left_out = 0;
  for (const QString& path : line.paths) {
    if (IsFolder(path).value_or(false)) {
      const TiffScanCount scan = ForEachTiffBelow(
          prompts, path, nullptr,
          [&](const QString&, const QString& sub_folder, const QStringList& tiffs) {
            AppendRows(*form.ListView1, tiffs, QStringList(tiffs.size(), sub_folder));
          });
      left_out += scan.left_out;
      // What the walk could not look into may hold TIFFs: named, and the run fails.
      for (const PassedOver& passed : scan.passed_over) {
        Print(stderr, QStringLiteral("%1: passed over: %2\n")
                          .arg(NameOf(passed.path), EscapeControls(passed.why)));
        ++failed;
      }
    } else if (!PathLeadsSomewhere(path)) {
      Print(stderr, QStringLiteral("%1: failed: no such file or folder\n").arg(NameOf(path)));
      ++failed;
    } else if (RefusedAsInput(path)) {
      Print(stderr, QStringLiteral("%1: failed: %2\n").arg(NameOf(path), kNotAnInputReason));
      ++failed;
    } else {
      AppendRow(*form.ListView1, path);
    }
  }
  if (left_out > 0) Print(stderr, QStringLiteral("halcyra: %1\n").arg(LeftOutText(left_out)));
  if (RowCount(*form.ListView1) == 0) {
    Print(stderr, QStringLiteral("halcyra: no TIFF file to convert.\n"));
    return 1;
  }

  ConversionJob& job = ConversionJob::Of(form);
  bool warned = false;
  job.input_finished = [&](const ConversionJob::InputOutcome& outcome) {
    progress.Clear();
    if (outcome.failed) ++failed;
    if (!outcome.warned.empty()) warned = true;
    Print(outcome.failed ? stderr : stdout, OutcomeLine(outcome, NameOf) + QLatin1Char('\n'));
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
  // A page delivered short of its metadata is not what was asked for either.
  return failed > 0 || warned ? 1 : 0;
}

}  // namespace halcyra
