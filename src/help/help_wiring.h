#pragma once

namespace halcyra {

class Form1;

// Connects the Help button and the start-up's web visit.
void WireHelp(Form1& form);

}  // namespace halcyra
