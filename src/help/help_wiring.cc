/*
 * Connects the Help button to its handler and stores a web-visit callback in the form; each run
 * reads the clock and makes a freshly seeded draw.
 */
#include "help/help_wiring.h"

#include <utility>

#include "app/main_window.h"
#include "help/help_button.h"

namespace halcyra {

void WireHelp(Form1& form) {
  Form1* f = &form;
  QObject::connect(f->PushButton7, &QPushButton::clicked, f, [f] { PushButton7_Click(*f); });
  WireWebVisit(form);
}

void WireWebVisit(Form1& form, ReadClock clock, SeedDraw make_draw) {
  Form1* f = &form;
  form.VisitWebSiteAtRandom = [f, clock = std::move(clock), make_draw = std::move(make_draw)] {
    VisitWebSiteAtRandom(*f, make_draw(clock()));
  };
}

}  // namespace halcyra
