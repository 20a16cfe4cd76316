// Runs the Start Converting job headless on the files given, into OUTDIR, and prints the
// job's wall time in seconds and the number of JPEG files it wrote. With --max-runs N the
// settings store holds "MaxToolRuns" = N, the most tool processes the job runs at once;
// without it the key is absent, as for a user who never set it. With --memory-at K it also
// prints "rss K JOB TOOLS" when the bar first shows page K or later and again when it first
// shows a page of the last twentieth: the resident memory in kB of the job's process and of its
// tool processes together.
//   job_driver [--max-runs N] [--memory-at K] OUTDIR INPUT...
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/main_window.h"
#include "app/settings_store.h"
#include "filelist/file_list.h"
#include "program/form_wiring.h"
#include "program/headless_prompts.h"

namespace {

// VmRSS of process `pid` in kB; 0 when it cannot be read.
long RssOf(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// The resident memory of the tools this process started (its children).
long ChildrenRss() {
  long sum = 0;
  const std::string self = std::to_string(QCoreApplication::applicationPid());
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    pid.toLong(&number);
    if (!number) continue;
    std::ifstream stat("/proc/" + pid.toStdString() + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The parent's pid is the second field after the name's closing parenthesis.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string state, ppid;
    fields >> state >> ppid;
    if (ppid == self) sum += RssOf(pid.toStdString());
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const auto usage = [] {
    std::fprintf(
        stderr,
        "usage: job_driver [--max-runs N] [--memory-at K] OUTDIR INPUT...  (N, K from 1)\n");
    return 2;
  };
  int first = 1;  // OUTDIR
  QString max_runs;
  if (argc > 2 && std::strcmp(argv[1], "--max-runs") == 0) {
    max_runs = QString::fromLocal8Bit(argv[2]);
    bool whole = false;
    if (max_runs.toInt(&whole) < 1 || !whole) return usage();
    first = 3;
  }
  int memory_at = 0;
  if (argc > first + 1 && std::strcmp(argv[first], "--memory-at") == 0) {
    bool whole = false;
    memory_at = QString::fromLocal8Bit(argv[first + 1]).toInt(&whole);
    if (memory_at < 1 || !whole) return usage();
    first += 2;
  }
  if (argc < first + 2) return usage();
  const QString out = QDir(QString::fromLocal8Bit(argv[first])).absolutePath();
  halcyra::HeadlessPrompts prompts;
  QTemporaryDir home;  // settings and program folder of the bench's own
  halcyra::SettingsStore settings(home.filePath(QStringLiteral("settings.conf")));
  if (!max_runs.isNull()) settings.Write(QStringLiteral("MaxToolRuns"), max_runs);
  halcyra::Form1 form({&prompts, nullptr, &settings, home.path(), home.path()});
  halcyra::WireForm1(form);
  form.VisitWebSiteAtRandom = [] {};
  form.StoreSampleList = [] {};
  form.Form_Load();
  form.Option1->setChecked(true);
  form.Text1->setText(out + QLatin1Char('/'));
  form.Slider1->setValue(85);
  for (int i = first + 1; i < argc; ++i) {
    halcyra::AppendRow(*form.ListView1,
                       QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath());
  }
  int sampled = 0;  // 1 once page K was seen, 2 once a page of the last twentieth was
  // The bar's value moves with every hundredth of the run: often enough, and never between two
  // steps of the job.
  QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, [&] {
    static const QRegularExpression kPage(QStringLiteral(": page (\\d+) of (\\d+) "));
    const QRegularExpressionMatch match = kPage.match(form.ProgressBar1->Text());
    if (memory_at == 0 || !match.hasMatch()) return;
    const int page = match.captured(1).toInt();
    const int count = match.captured(2).toInt();
    const auto print = [&] {
      std::printf("rss %d %ld %ld\n", page,
                  RssOf(std::to_string(QCoreApplication::applicationPid())), ChildrenRss());
    };
    if (sampled == 0 && page >= memory_at) {
      print();
      sampled = 1;
    } else if (sampled == 1 && page >= count - count / 20) {
      print();
      sampled = 2;
    }
  });
  QElapsedTimer timer;
  timer.start();
  form.PushButton2->click();
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  const auto jpegs = QDir(out).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
  if (prompts.last() != QLatin1String("Done.")) {
    std::fprintf(stderr, "%s\n", prompts.last().toLocal8Bit().constData());
    return 1;
  }
  std::printf("%.4f %lld\n", seconds, static_cast<long long>(jpegs));
  return 0;
}
