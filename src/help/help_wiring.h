#pragma once

#include "help/help_button.h"

namespace halcyra {

class Form1;

// Connects the Help button and the start-up's web visit.
void WireHelp(Form1& form);

// Makes the start-up's web visit draw from a generator seeded by `clock`; the program uses the
// system clock, tests their own clock and draw.
void WireWebVisit(Form1& form, ReadClock clock = ClockSeed, SeedDraw make_draw = SeededDraw);

}  // namespace halcyra
