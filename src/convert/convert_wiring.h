#pragma once

namespace halcyra {

class Form1;

// Connects the output controls and the Start Converting button to their handlers.
void WireConversion(Form1& form);

}  // namespace halcyra
