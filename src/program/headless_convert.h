#pragma once

namespace halcyra {

struct CommandLine;

// `halcyra --convert`: runs the window's own job on the command line's paths without showing
// the window (the application runs on the offscreen platform, so no display is needed). Prints
// a line per input as it ends (failures on stderr), the bar's text on a terminal, and the
// run's summary last. Never writes the window's settings. Returns the exit status: 0 every
// page converted, 1 anything failed, 130 stopped by an interrupt.
int RunHeadlessConversion(const CommandLine& line);

}  // namespace halcyra
