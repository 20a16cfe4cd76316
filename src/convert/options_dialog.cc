/*
 * Shows the modal Options dialog seeded from the stored job options, and on OK writes the choices
 * back; Cancel or closing writes nothing. Each control is given an object name and most are
 * followed by a muted explanation label. Two lambdas keep the dialog consistent while it is open.
 * One shows only the size boxes of the chosen resize mode. The other shows a refusal and disables
 * OK while a percent over 100 is chosen without enlarging. After exec, the controls are read into
 * a fresh JobOptions, the resize choice is turned back into its text form, and the tool-run cap is
 * stored under its own key.
 */
#include "convert/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

#include "app/main_window.h"
#include "app/settings_store.h"
#include "convert/job_options.h"

namespace halcyra {
namespace {

// Word-wrapped, indented by 20 px and coloured with the palette's placeholder colour, so it reads
// as secondary to the control above it.
QLabel* Explanation(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setIndent(20);
  QPalette muted = label->palette();
  muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
  label->setPalette(muted);
  return label;
}

// The resize choices, with the word their size takes in ResizeOf's form.
enum ResizeChoice { kKeepSize, kLongest, kFit, kPercent };

QSpinBox* SizeBox(const QString& name, int low, int high, int value, const QString& suffix,
                  QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(low, high);
  // The stored size is clamped into the box's range, so an unreadable value, which toInt gives as
  // 0, shows as the low end of 1.
  box->setValue(std::clamp(value, low, high));
  box->setSuffix(suffix);
  return box;
}

}  // namespace

bool EditOptions(QWidget* parent, SettingsStore& settings) {
  // Read once; every control is seeded from this copy.
  const JobOptions options = ReadJobOptions(settings);

  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("OptionsDialog"));
  dialog.setWindowTitle(QStringLiteral("Options"));
  // A dialog is a window of its own and would take the desktop's font, not the window's.
  if (parent != nullptr) dialog.setFont(parent->window()->font());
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
  // Selects the item whose data is the stored word for the current choice.
  existing->setCurrentIndex(existing->findData(WordOf(options.existing)));
  layout->addWidget(existing);
  layout->addWidget(Explanation(
      QStringLiteral("Skip converts a file only when one of its pages has no JPEG yet; keep both "
                     "gives the new JPEG the next free \"name (2).jpg\"."),
      &dialog));

  layout->addWidget(new QLabel(QStringLiteral("Helper programs at once:"), &dialog));
  auto* runs = new QSpinBox(&dialog);
  runs->setObjectName(QStringLiteral("MaxToolRuns"));
  // 0 is shown as "One per core". The top is the core count, but never below 1.
  runs->setRange(0, std::max(1, QThread::idealThreadCount()));
  runs->setSpecialValueText(QStringLiteral("One per core"));
  // A stored cap above the core count, e.g. 16 on 8 cores, shows as the maximum, and OK then
  // stores that lower value.
  runs->setValue(std::min(StoredToolRunCap(settings), runs->maximum()));
  layout->addWidget(runs);
  layout->addWidget(Explanation(
      QStringLiteral("Fewer leave cores free for other work while a batch converts."), &dialog));

  // The size of the JPEGs.
  int longest = 1600, width = 1600, height = 1200, percent = 50;
  ResizeChoice resize_choice = kKeepSize;
  // The order of tests matters: "50%" gives percent 50, "1600x1200" gives fit 1600 by 1200, "1600"
  // gives longest 1600, and "" keeps the size.
  if (options.resize.endsWith(QLatin1Char('%'))) {
    resize_choice = kPercent;
    percent = options.resize.chopped(1).toInt();
  } else if (options.resize.contains(QLatin1Char('x'))) {
    resize_choice = kFit;
    width = options.resize.section(QLatin1Char('x'), 0, 0).toInt();
    height = options.resize.section(QLatin1Char('x'), 1, 1).toInt();
  } else if (!options.resize.isEmpty()) {
    resize_choice = kLongest;
    longest = options.resize.toInt();
  }
  layout->addWidget(new QLabel(QStringLiteral("Size of the JPEGs:"), &dialog));
  auto* resize_row = new QHBoxLayout;
  auto* resize = new QComboBox(&dialog);
  resize->setObjectName(QStringLiteral("Resize"));
  resize->addItem(QStringLiteral("As the page is"), kKeepSize);
  resize->addItem(QStringLiteral("Longest side at most"), kLongest);
  resize->addItem(QStringLiteral("Fit within"), kFit);
  resize->addItem(QStringLiteral("Percent of the page"), kPercent);
  resize->setCurrentIndex(resize->findData(resize_choice));
  auto* longest_box =
      SizeBox(QStringLiteral("ResizeLongest"), 1, 65535, longest, QStringLiteral(" px"), &dialog);
  auto* width_box =
      SizeBox(QStringLiteral("ResizeWidth"), 1, 65535, width, QStringLiteral(" px"), &dialog);
  auto* by = new QLabel(QStringLiteral("x"), &dialog);
  auto* height_box =
      SizeBox(QStringLiteral("ResizeHeight"), 1, 65535, height, QStringLiteral(" px"), &dialog);
  auto* percent_box =
      SizeBox(QStringLiteral("ResizePercent"), 1, 10000, percent, QStringLiteral(" %"), &dialog);
  resize_row->addWidget(resize);
  // Every size box shares one row; show_sizes decides which of them are visible.
  for (QWidget* part :
       std::initializer_list<QWidget*>{longest_box, width_box, by, height_box, percent_box}) {
    resize_row->addWidget(part);
  }
  resize_row->addStretch();
  layout->addLayout(resize_row);
  // It captures the widget pointers by value. The connections use the dialog as context, and the
  // widgets are its children, so they live as long as the slot can run.
  const auto show_sizes = [=] {
    const int choice = resize->currentData().toInt();
    longest_box->setVisible(choice == kLongest);
    width_box->setVisible(choice == kFit);
    by->setVisible(choice == kFit);
    height_box->setVisible(choice == kFit);
    percent_box->setVisible(choice == kPercent);
  };
  // Run once by hand, because the signal fires only on a change of index.
  show_sizes();
  QObject::connect(resize, &QComboBox::currentIndexChanged, &dialog, show_sizes);
  auto* enlarge = new QCheckBox(QStringLiteral("Allow enlarging"), &dialog);
  enlarge->setObjectName(QStringLiteral("Enlarge"));
  enlarge->setChecked(options.enlarge);
  layout->addWidget(enlarge);
  layout->addWidget(Explanation(
      QStringLiteral("Pages are shrunk to the size chosen, their printed size kept; a page "
                     "already smaller stays as it is unless enlarging is allowed."),
      &dialog));

  layout->addWidget(new QLabel(QStringLiteral("Colour detail:"), &dialog));
  auto* subsampling = new QComboBox(&dialog);
  subsampling->setObjectName(QStringLiteral("Subsampling"));
  subsampling->addItem(QStringLiteral("Half each way, 4:2:0 (smallest files)"),
                       QStringLiteral("420"));
  subsampling->addItem(QStringLiteral("Half across, 4:2:2"), QStringLiteral("422"));
  subsampling->addItem(QStringLiteral("All of it, 4:4:4"), QStringLiteral("444"));
  subsampling->addItem(QStringLiteral("Automatic: all of it from quality 90"),
                       QStringLiteral("auto"));
  // A stored value matching no item falls back to the first, 4:2:0, through max(0, -1).
  subsampling->setCurrentIndex(std::max(0, subsampling->findData(options.subsampling)));
  layout->addWidget(subsampling);
  layout->addWidget(Explanation(
      QStringLiteral("The eye sees colour edges less sharply than light and dark; keeping all "
                     "the colour helps red text and fine coloured lines."),
      &dialog));

  auto* progressive = new QCheckBox(QStringLiteral("Progressive JPEGs"), &dialog);
  progressive->setObjectName(QStringLiteral("Progressive"));
  progressive->setChecked(options.progressive);
  layout->addWidget(progressive);
  layout->addWidget(Explanation(
      QStringLiteral("Web pages show them coarse first, then sharper, while they load."), &dialog));

  layout->addWidget(new QLabel(QStringLiteral("Each JPEG at most:"), &dialog));
  auto* max_size = new QSpinBox(&dialog);
  max_size->setObjectName(QStringLiteral("MaxSizeKB"));
  // 0 means no cap and is shown as "No limit".
  max_size->setRange(0, 1 << 30);
  max_size->setSpecialValueText(QStringLiteral("No limit"));
  max_size->setSuffix(QStringLiteral(" KB"));
  max_size->setValue(options.max_size_kb);
  layout->addWidget(max_size);
  layout->addWidget(Explanation(
      QStringLiteral("The highest quality up to the slider's that fits; a page that does not "
                     "fit even at the lowest is written and named in the final box."),
      &dialog));

  auto* keep_date = new QCheckBox(QStringLiteral("Keep the original's date"), &dialog);
  keep_date->setObjectName(QStringLiteral("KeepDate"));
  keep_date->setChecked(options.keep_date);
  layout->addWidget(keep_date);
  layout->addWidget(Explanation(
      QStringLiteral("Each JPEG gets its TIFF's modification time, so it sorts among the "
                     "originals by date."),
      &dialog));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // A percent over 100 can only enlarge: refused until enlarging is allowed, never guessed.
  auto* refused = new QLabel(
      QStringLiteral("Over 100 % only makes pages bigger: tick \"Allow enlarging\"."), &dialog);
  refused->setObjectName(QStringLiteral("ResizeRefused"));
  refused->setWordWrap(true);
  // Created after the buttons but placed right under the "Allow enlarging" box it refers to.
  layout->insertWidget(layout->indexOf(enlarge) + 1, refused);
  // For example, percent 150 with enlarging unticked shows the refusal and disables OK; ticking
  // enlarging or choosing 100 or less lifts both.
  const auto check = [=] {
    const bool bad = resize->currentData().toInt() == kPercent && percent_box->value() > 100 &&
                     !enlarge->isChecked();
    refused->setVisible(bad);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!bad);
  };
  // The initial state; the three connections below re-run it on every change that can affect it.
  check();
  QObject::connect(resize, &QComboBox::currentIndexChanged, &dialog, check);
  QObject::connect(percent_box, &QSpinBox::valueChanged, &dialog, check);
  QObject::connect(enlarge, &QCheckBox::toggled, &dialog, check);

  if (dialog.exec() != QDialog::Accepted) return false;
  // With "As the page is", the switch's default case sets nothing, so chosen.resize stays as a
  // fresh JobOptions holds it.
  JobOptions chosen;
  chosen.keep_sub_folders = keep->isChecked();
  chosen.existing =
      ExistingJpegOf(existing->currentData().toString()).value_or(ExistingJpeg::kReplace);
  switch (resize->currentData().toInt()) {
    case kLongest:
      chosen.resize = QString::number(longest_box->value());
      break;
    case kFit:
      chosen.resize = QStringLiteral("%1x%2").arg(width_box->value()).arg(height_box->value());
      break;
    case kPercent:
      // Written in the same forms the parsing above reads back: "150%", "1600x1200", "1600".
      chosen.resize = QString::number(percent_box->value()) + QLatin1Char('%');
      break;
    default:
      break;
  }
  chosen.enlarge = enlarge->isChecked();
  chosen.subsampling = subsampling->currentData().toString();
  chosen.progressive = progressive->isChecked();
  chosen.max_size_kb = max_size->value();
  chosen.keep_date = keep_date->isChecked();
  WriteJobOptions(settings, chosen);
  // The cap is stored apart from the job options, as decimal text, where 0 stands for one per
  // core.
  settings.Write(kMaxToolRunsKey, QString::number(runs->value()));
  return true;
}

// The button's handler ignores whether OK was pressed.
void PushButton8_Click(Form1& form) { EditOptions(&form, form.settings()); }

}  // namespace halcyra
