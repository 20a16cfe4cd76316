// The program's window and job in a process of its own, for what only a whole process shows:
// two copies at once, and a close in the middle of a run.
//   conversion_child OUTDIR [--close-while-converting] [--slow-converter] INPUT...
// Prints every box's text on stdout; exits 0 when the run's last box said "Done.".
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "app/settings_store.h"
#include "convert/conversion_job.h"
#include "convert/tool_invocation.h"
#include "filelist/file_list.h"
#include "program/form_wiring.h"
#include "program/headless_prompts.h"
#include "support/serving_script.h"
#include "sys/temp_folder.h"

namespace {

// True when a converter run of a running job has begun in TEMP.
bool ConverterRunning() {
  QDirIterator it(halcyra::TempFolder(), {halcyra::kToolOutputPattern}, QDir::Files,
                  QDirIterator::Subdirectories);
  return it.hasNext();
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: conversion_child OUTDIR [options] INPUT...\n");
    return 2;
  }
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  halcyra::HeadlessPrompts prompts(true);
  QTemporaryDir home;
  halcyra::SettingsStore settings(home.filePath(QStringLiteral("settings.conf")));
  halcyra::Form1 form({&prompts, nullptr, &settings, home.path(), home.path()});
  halcyra::WireForm1(form);
  form.VisitWebSiteAtRandom = [] {};
  form.StoreSampleList = [] {};
  form.Form_Load();
  form.Option1->setChecked(true);
  form.Text1->setText(out + QLatin1Char('/'));
  bool close_while_converting = false;
  for (int i = 2; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == QLatin1String("--close-while-converting")) {
      close_while_converting = true;
    } else if (arg == QLatin1String("--slow-converter")) {
      halcyra::ConversionJob::Of(form).load_tool = [](const QString& tool) {
        return tool == halcyra::kNconvertTool ? halcyra::test::ServingScript("exec sleep 613")
                                              : halcyra::LoadTool(tool);
      };
    } else {
      halcyra::AppendRow(*form.ListView1, QFileInfo(arg).absoluteFilePath());
    }
  }
  form.show();
  QTimer closer;
  if (close_while_converting) {
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (ConverterRunning()) form.close();
    });
    closer.start(5);
  }
  QTimer::singleShot(0, &form, [&] {
    form.PushButton2->click();
    QCoreApplication::quit();
  });
  const int status = app.exec();
  std::printf("exit %d\n", status);
  return prompts.last().startsWith(QLatin1String("Done.")) ? 0 : 1;
}
