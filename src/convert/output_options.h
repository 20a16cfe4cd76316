#pragma once

namespace halcyra {

class Form1;

// Handlers of the output controls; each stores its control's state at once.
void Option1_Click(Form1& form);
void Option2_Click(Form1& form);
void Text1_Change(Form1& form);
void Slider1_Change(Form1& form);
// The "..." button: chooses the custom output folder.
void PushButton6_Click(Form1& form);

}  // namespace halcyra
