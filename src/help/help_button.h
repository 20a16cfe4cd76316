#pragma once

#include <functional>

namespace halcyra {

class Form1;

// The Help button: one hint about files that only carry a TIFF extension.
void PushButton7_Click(Form1& form);

// Draws a whole number from 1 to 100, each equally likely.
using DrawNumber = std::function<int()>;
// A uniform draw from a generator seeded from the clock.
DrawNumber ClockSeededDraw();
// Opens the maker's web site when the draw gives 7, about one start in a hundred.
void VisitWebSiteAtRandom(Form1& form, const DrawNumber& draw);

}  // namespace halcyra
