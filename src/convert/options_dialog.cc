#include "convert/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "app/settings_store.h"
#include "convert/job_options.h"

namespace halcyra {
namespace {

QLabel* Explanation(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setIndent(20);
  QPalette muted = label->palette();
  muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
  label->setPalette(muted);
  return label;
}

}  // namespace

bool EditOptions(QWidget* parent, SettingsStore& settings) {
  const JobOptions options = ReadJobOptions(settings);

  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("OptionsDialog"));
  dialog.setWindowTitle(QStringLiteral("Options"));
  auto* layout = new QVBoxLayout(&dialog);

  auto* keep = new QCheckBox(QStringLiteral("Keep sub-folders"), &dialog);
  keep->setObjectName(QStringLiteral("KeepSubFolders"));
  keep->setChecked(options.keep_sub_folders);
  layout->addWidget(keep);
  layout->addWidget(Explanation(
      QStringLiteral("With \"Save results to this folder\", a file found below a folder you "
                     "added goes to the same sub-folder there."),
      &dialog));

  layout->addWidget(new QLabel(QStringLiteral("When a JPEG already exists:"), &dialog));
  auto* existing = new QComboBox(&dialog);
  existing->setObjectName(QStringLiteral("ExistingJpeg"));
  existing->addItem(QStringLiteral("Replace it"), WordOf(ExistingJpeg::kReplace));
  existing->addItem(QStringLiteral("Skip the file"), WordOf(ExistingJpeg::kSkip));
  existing->addItem(QStringLiteral("Keep both"), WordOf(ExistingJpeg::kKeepBoth));
  existing->setCurrentIndex(existing->findData(WordOf(options.existing)));
  layout->addWidget(existing);
  layout->addWidget(Explanation(
      QStringLiteral("Skip converts a file only when one of its pages has no JPEG yet; keep both "
                     "gives the new JPEG the next free \"name (2).jpg\"."),
      &dialog));

  layout->addWidget(new QLabel(QStringLiteral("Helper programs at once:"), &dialog));
  auto* runs = new QSpinBox(&dialog);
  runs->setObjectName(QStringLiteral("MaxToolRuns"));
  runs->setRange(0, std::max(1, QThread::idealThreadCount()));
  runs->setSpecialValueText(QStringLiteral("One per core"));
  runs->setValue(std::min(StoredToolRunCap(settings), runs->maximum()));
  layout->addWidget(runs);
  layout->addWidget(Explanation(
      QStringLiteral("Fewer leave cores free for other work while a batch converts."), &dialog));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);

  if (dialog.exec() != QDialog::Accepted) return false;
  JobOptions chosen;
  chosen.keep_sub_folders = keep->isChecked();
  chosen.existing =
      ExistingJpegOf(existing->currentData().toString()).value_or(ExistingJpeg::kReplace);
  WriteJobOptions(settings, chosen);
  settings.Write(kMaxToolRunsKey, QString::number(runs->value()));
  return true;
}

void PushButton8_Click(Form1& form) { EditOptions(&form, form.settings()); }

}  // namespace halcyra
