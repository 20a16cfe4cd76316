#pragma once

#include <cstdint>
#include <functional>

namespace halcyra {

class Form1;

// The Help button: one hint about files that only carry a TIFF extension.
void PushButton7_Click(Form1& form);

// Draws a whole number from 1 to 100, each equally likely.
using DrawNumber = std::function<int()>;
// The clock reading that seeds the draw.
using ReadClock = std::function<std::uint64_t()>;
// Makes the draw of one start from its seed.
using SeedDraw = std::function<DrawNumber(std::uint64_t seed)>;

// The time of day as a seed: the system clock's ticks since the epoch.
std::uint64_t ClockSeed();
// A uniform draw from a generator seeded with `seed`.
DrawNumber SeededDraw(std::uint64_t seed);
// A uniform draw from a generator seeded from the clock.
DrawNumber ClockSeededDraw();
// Opens the maker's web site when the draw gives 7, about one start in a hundred. Raises
// RuntimeError when the desktop refuses the address, so the start-up reports it.
void VisitWebSiteAtRandom(Form1& form, const DrawNumber& draw);

}  // namespace halcyra
