#pragma once

namespace halcyra {

class Form1;

// Connects the list, its buttons and the start-up's sample list to their handlers.
void WireFileList(Form1& form);

}  // namespace halcyra
