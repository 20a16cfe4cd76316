#include <QApplication>
#include <cstdio>

#include "app/main_window.h"
#include "program/command_line.h"
#include "program/form_wiring.h"
#include "program/headless_convert.h"
#include "program/runtime_folder.h"
#include "program/start_paths.h"
#include "sys/terminal.h"

int main(int argc, char* argv[]) {
  // The arguments are answered before any window exists, so --help needs no display.
  const halcyra::CommandLine command_line =
      halcyra::ParseCommandLine(halcyra::ArgumentsOf(argc, argv));
  if (command_line.action != halcyra::CommandLine::Action::kRun) halcyra::UseParentConsole();
  switch (command_line.action) {
    case halcyra::CommandLine::Action::kHelp:
    case halcyra::CommandLine::Action::kVersion:
      std::fputs(command_line.text.toLocal8Bit().constData(), stdout);
      return 0;
    case halcyra::CommandLine::Action::kError:
      std::fprintf(stderr, "%s\n", command_line.text.toLocal8Bit().constData());
      return halcyra::kUsageExitStatus;
    case halcyra::CommandLine::Action::kConvert: {
      // No window is shown, so no display is needed: over ssh, in CI, from cron.
      qputenv("QT_QPA_PLATFORM", "offscreen");
      halcyra::PrivateRuntimeFolder runtime;
      int qt_argc = 1;
      char* qt_argv[] = {argv[0], nullptr};
      QApplication app(qt_argc, qt_argv);
      runtime.Restore();
      return halcyra::RunHeadlessConversion(command_line);
    }
    case halcyra::CommandLine::Action::kRun:
      break;
  }

  // Qt sees only the program's name: a path is never taken for one of its own options.
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  QApplication app(qt_argc, qt_argv);
  halcyra::Form1 form;
  halcyra::WireForm1(form);
  form.Form_Load();
  form.show();
  halcyra::OpenStartPaths(form, command_line.paths);
  return app.exec();
}
