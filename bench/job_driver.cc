// Runs the Start Converting job headless on the files given, into OUTDIR, and prints the
// job's wall time in seconds and the number of JPEG files it wrote.
//   job_driver OUTDIR INPUT...
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "app/settings_store.h"
#include "filelist/file_list.h"
#include "program/form_wiring.h"
#include "program/headless_prompts.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: job_driver OUTDIR INPUT...\n");
    return 2;
  }
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  halcyra::HeadlessPrompts prompts;
  QTemporaryDir home;  // settings and program folder of the bench's own
  halcyra::SettingsStore settings(home.filePath(QStringLiteral("settings.conf")));
  halcyra::Form1 form({&prompts, nullptr, &settings, home.path(), home.path()});
  halcyra::WireForm1(form);
  form.VisitWebSiteAtRandom = [] {};
  form.StoreSampleList = [] {};
  form.Form_Load();
  form.Option1->setChecked(true);
  form.Text1->setText(out + QLatin1Char('/'));
  form.Slider1->setValue(85);
  for (int i = 2; i < argc; ++i) {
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
