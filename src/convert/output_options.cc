/*
 * Handlers for the output controls of Form1. Each writes its control's current value into the
 * form's settings under the control's own name as soon as it changes. The folder button has the
 * user pick a folder, remembers it for the next browse, and puts it into Text1 ending in the
 * native separator. Each step of that button runs as a numbered step of a TrappedProcedure.
 */
#include "convert/output_options.h"

#include "app/error_report.h"
#include "app/main_window.h"
#include "sys/separator.h"

namespace halcyra {
namespace {

void StoreOptions(Form1& form) {
  form.settings().Write(QStringLiteral("Option1"), FromBoolean(form.Option1->isChecked()));
  form.settings().Write(QStringLiteral("Option2"), FromBoolean(form.Option2->isChecked()));
  // Both option handlers share this function, so both choices are stored whichever one was
  // clicked; Frame1 is usable only while Option1 is checked.
  form.Frame1->setEnabled(form.Option1->isChecked());
}

}  // namespace

void Option1_Click(Form1& form) { StoreOptions(form); }

void Option2_Click(Form1& form) { StoreOptions(form); }

void Text1_Change(Form1& form) {
  form.settings().Write(QStringLiteral("Text1"), form.Text1->text());
}

void Slider1_Change(Form1& form) {
  const QString value = QString::number(form.Slider1->value());
  form.Frame2->setTitle(QStringLiteral("Output JPG image quality: ") + value + QStringLiteral("%"));
  form.settings().Write(QStringLiteral("Slider1"), value);
}

void PushButton6_Click(Form1& form) {
  TrappedProcedure proc(labels::kPushButton6, form.prompts());
  QString chosen;
  proc.Step(100, [&] {
    const QString remembered = form.settings().Read(QStringLiteral("LastFolderDot"), QString());
    chosen = form.prompts().BrowseForFolder(QStringLiteral("Please select folder:"), remembered);
  });
  // An empty choice (the dialog was cancelled) ends here: nothing is stored and Text1 keeps its
  // text.
  if (proc.Test(102, [&] { return chosen.isEmpty(); })) return;
  proc.Step(104, [&] { form.settings().Write(QStringLiteral("LastFolderDot"), chosen); });
  const QChar separator = SeparatorChar(Separators::kNative);
  // For example, "/home/scans" becomes "/home/scans/", and a folder already ending in the
  // separator is set as it is.
  if (proc.Test(106, [&] { return !chosen.endsWith(separator); })) {
    proc.Step(108, [&] { form.Text1->setText(chosen + separator); });
  } else {
    proc.Step(110, [&] { form.Text1->setText(chosen); });
  }
}

}  // namespace halcyra
