// Runs "Add All TIFF File(s) In Folder" on FOLDER with the extension "tif" in a shown window
// (offscreen), then "Clear List". Prints one line: the scan's wall time in seconds, the rows
// added, the longest gap in milliseconds between two firings of a 10 ms timer while the scan
// ran (how long the window did not answer), the resident set size in MiB before the scan,
// after it and after the list was cleared, the seconds Clear List took, and the processor
// seconds the scan used (a steadier figure than the wall time on a busy machine).
//   scan_driver FOLDER
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "app/settings_store.h"
#include "program/form_wiring.h"
#include "program/headless_prompts.h"

namespace {

// Answers the extension and the folder prompts of the scan.
class ScanPrompts : public halcyra::HeadlessPrompts {
 public:
  explicit ScanPrompts(QString folder) : folder_(std::move(folder)) {}
  QString InputBox(const QString&, const QString&, const QString&) override {
    return QStringLiteral("tif");
  }
  QString BrowseForFolder(const QString&, const QString&) override { return folder_; }

 private:
  QString folder_;
};

// The processor time (user and system) this process has used, in seconds.
double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The resident set size in MiB, from /proc/self/statm.
double ResidentMiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  if (fields.size() < 2) return -1;
  return fields[1].toDouble() * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: scan_driver FOLDER\n");
    return 2;
  }
  ScanPrompts prompts(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
  QTemporaryDir home;  // settings and program folder of the bench's own
  halcyra::SettingsStore settings(home.filePath(QStringLiteral("settings.conf")));
  halcyra::Form1 form({&prompts, nullptr, &settings, home.path(), home.path()});
  halcyra::WireForm1(form);
  form.VisitWebSiteAtRandom = [] {};
  form.StoreSampleList = [] {};
  form.Form_Load();
  form.show();
  QApplication::processEvents();
  const double before = ResidentMiB();

  // The window answers when its events are processed: the gap between two firings of a short
  // timer is the time it did not.
  QElapsedTimer since_tick;
  qint64 longest_gap_ns = 0;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longest_gap_ns = std::max(longest_gap_ns, since_tick.nsecsElapsed());
    since_tick.restart();
  });
  ticker.start();
  since_tick.start();
  QElapsedTimer timer;
  const double cpu_start = ProcessorSeconds();
  timer.start();
  form.PushButton3->click();
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  const double cpu_seconds = ProcessorSeconds() - cpu_start;
  longest_gap_ns = std::max(longest_gap_ns, since_tick.nsecsElapsed());
  ticker.stop();
  QApplication::processEvents();  // the repaint of the filled list
  const int rows = form.ListView1->topLevelItemCount();
  const double filled = ResidentMiB();
  timer.restart();
  form.PushButton4->click();
  const double clear_seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  QApplication::processEvents();
  const double cleared = ResidentMiB();
  if (!prompts.last().isEmpty() || form.ListView1->topLevelItemCount() != 0) {
    std::fprintf(stderr, "unexpected: %s\n", prompts.last().toLocal8Bit().constData());
    return 1;
  }
  std::printf("%.4f %d %.1f %.1f %.1f %.1f %.4f %.4f\n", seconds, rows,
              static_cast<double>(longest_gap_ns) / 1e6, before, filled, cleared, clear_seconds,
              cpu_seconds);
  return 0;
}
