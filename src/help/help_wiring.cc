#include "help/help_wiring.h"

#include "app/main_window.h"
#include "help/help_button.h"

namespace halcyra {

void WireHelp(Form1& form) {
  Form1* f = &form;
  QObject::connect(f->PushButton7, &QPushButton::clicked, f, [f] { PushButton7_Click(*f); });
  form.VisitWebSiteAtRandom = [f] { VisitWebSiteAtRandom(*f, ClockSeededDraw()); };
}

}  // namespace halcyra
