// How the window starts, stops and ends a run: the button reads Stop while the job converts, and
// the final box says what was done and can open the folder of the results.
#include <QUrl>

#include "app/controls.h"
#include "app/main_window.h"
#include "app/open_folder.h"
#include "convert/conversion_job.h"
#include "sys/path_helpers.h"

namespace halcyra {
namespace {

const QString kStartCaption = QStringLiteral("Start Converting");
const QString kStopCaption = QStringLiteral("Stop");
const QString kDoneLine = QStringLiteral("Done.");

}  // namespace

void ConversionJob::BeginSummary(int input_count) {
  Form1& f = form_;
  // Beside the originals when only that option is on, as each input's output base is chosen.
  const bool beside = !f.Option1->isChecked() && f.Option2->isChecked();
  const QString folder =
      beside && input_count > 0 ? GetFolderPart(RowText(*f.ListView1, 1)) : f.Text1->text();
  summary_.Begin(input_count, folder, beside);
  progress_.Begin();
}

void ConversionJob::BeginConverting() {
  user_stop_ = false;
  converting_ = true;
  form_.PushButton2->setText(kStopCaption);
}

void ConversionJob::EndConverting() {
  converting_ = false;
  form_.PushButton2->setText(kStartCaption);
}

void ConversionJob::Stop() {
  if (!converting_ || control_.stopped()) return;
  user_stop_ = true;
  // Every tool is killed with its process group; the job unwinds at its next step.
  control_.Stop();
}

void ConversionJob::FinishStopped() {
  Form1& f = form_;
  user_stop_ = false;
  control_.Resume();
  EndConverting();
  f.ProgressBar1->SetValue(0);
  f.ProgressBar1->SetText(QStringLiteral("Progress Bar"));
  // The failures, renames and warnings of the inputs that ran to their end, as after a whole run.
  const QString rest =
      DoneMessage(failures_, summary_.input_count(), renamed_, warnings_).mid(kDoneLine.size());
  ShowResult(summary_.StoppedHeadline() + rest);
}

void ConversionJob::ShowResult(const QString& text) {
  Form1& f = form_;
  if (f.prompts().ResultBox(text, summary_.Summary(), f.ApplicationTitle()) &&
      !summary_.folder().isEmpty()) {
    OpenFolderInDesktop(f, summary_.folder());
  }
}

}  // namespace halcyra
