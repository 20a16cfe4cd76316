#pragma once

namespace halcyra {

class Form1;

// "Add TIFF File(s)": appends the files picked in the open-file dialog, one row each.
void PushButton1_Click(Form1& form);

}  // namespace halcyra
