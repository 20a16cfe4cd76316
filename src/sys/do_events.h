#pragma once

namespace halcyra {

// Lets the window process pending events in the middle of a long action.
void DoEvents();

// The program is ending (its window was closed): long actions stop at their next step.
void RequestEnd();
bool EndRequested();

}  // namespace halcyra
