#pragma once

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>
#include <memory>

#include "app/main_window.h"
#include "filelist/file_list.h"
#include "program/form_wiring.h"
#include "support/recording_shell.h"
#include "support/scripted_prompts.h"

namespace halcyra::test {

// A wired main window with scripted prompts, a recording shell, an isolated settings file, its
// own program folder and desktop. Load() runs the start-up sequence.
class FormFixture : public ::testing::Test {
 protected:
  FormFixture() {
    settings_file = home.filePath(QStringLiteral("settings.conf"));
    app_dir = home.filePath(QStringLiteral("app"));
    desktop = home.filePath(QStringLiteral("Desktop"));
    QDir().mkpath(app_dir);
    QDir().mkpath(desktop);
  }

  // Creates the window over the current settings file and runs the start-up sequence.
  Form1& Load(bool wired = true) {
    settings = std::make_unique<SettingsStore>(settings_file);
    Form1Services services{&prompts, &shell, settings.get(), app_dir, desktop};
    form = std::make_unique<Form1>(services);
    form->EndProgram = [this] { ++end_program_calls; };
    if (wired) WireForm1(*form);
    form->VisitWebSiteAtRandom = [] {};
    form->Form_Load();
    return *form;
  }

  // Writes a value into the settings file before the window loads.
  void Store(const QString& key, const QString& value) {
    SettingsStore(settings_file).Write(key, value);
  }
  QString Stored(const QString& key) const {
    return SettingsStore(settings_file).Read(key, QStringLiteral("<missing>"));
  }
  // The texts of the list's rows, top to bottom.
  QStringList Rows() const {
    QStringList rows;
    for (int i = 1; i <= RowCount(*form->ListView1); ++i) rows << RowText(*form->ListView1, i);
    return rows;
  }
  // Readable in failure messages.
  static std::string Str(const QStringList& list) { return list.join('\n').toStdString(); }
  static QSet<QString> SetOf(const QStringList& list) { return {list.begin(), list.end()}; }

  QTemporaryDir home;
  QString settings_file, app_dir, desktop;
  ScriptedPrompts prompts;
  RecordingShell shell;
  std::unique_ptr<SettingsStore> settings;
  std::unique_ptr<Form1> form;
  int end_program_calls = 0;
};

}  // namespace halcyra::test
