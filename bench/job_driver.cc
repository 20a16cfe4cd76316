// Runs the Start Converting job headless on the files given, into OUTDIR, and prints the
// job's wall time in seconds and the number of JPEG files it wrote. With --max-runs N the
// settings store holds "MaxToolRuns" = N, the most tool processes the job runs at once;
// without it the key is absent, as for a user who never set it.
//   job_driver [--max-runs N] OUTDIR INPUT...
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main_window.h"
#include "app/settings_store.h"
#include "filelist/file_list.h"
#include "program/form_wiring.h"
#include "program/headless_prompts.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const auto usage = [] {
    std::fprintf(stderr, "usage: job_driver [--max-runs N] OUTDIR INPUT...  (N from 1)\n");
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
