#pragma once

namespace halcyra {

class Form1;

// Connects every control's events to the handler of the action it belongs to, and the steps
// of the start-up sequence that other actions own.
void WireForm1(Form1& form);

}  // namespace halcyra
