/*
 * Wires the main window and runs its start-up sequence before showing it, then runs the event
 * loop.
 */
#include <QApplication>

#include "app/form_wiring.h"
#include "app/main_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  halcyra::Form1 form;
  halcyra::WireForm1(form);
  form.Form_Load();
  form.show();
  return app.exec();
}
