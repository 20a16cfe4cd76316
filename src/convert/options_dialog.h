#pragma once

class QWidget;

namespace halcyra {

class Form1;
class SettingsStore;

// "Options...": the run's options (keep sub-folders, what to do with a JPEG that exists) and the
// cap on helper programs at once, each with a line saying what it does. OK stores them in the
// settings at once; Cancel changes nothing.
void PushButton8_Click(Form1& form);

// The dialog itself, over `parent`, reading and writing `settings`; true when OK stored them.
bool EditOptions(QWidget* parent, SettingsStore& settings);

}  // namespace halcyra
