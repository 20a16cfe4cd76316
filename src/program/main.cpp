#include <QApplication>

#include "app/main_window.h"
#include "program/form_wiring.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  halcyra::Form1 form;
  halcyra::WireForm1(form);
  form.Form_Load();
  form.show();
  return app.exec();
}
