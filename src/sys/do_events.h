#pragma once

namespace halcyra {

// Lets the window process pending events in the middle of a long action.
void DoEvents();

}  // namespace halcyra
