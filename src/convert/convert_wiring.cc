/*
 * Connects the window's option signals and buttons to their handlers, and Start Converting and Esc
 * to the window's one job. Each lambda's context object is the window or the job, so a connection
 * ends when that object is destroyed.
 */
#include "convert/convert_wiring.h"

#include <QShortcut>

#include "app/main_window.h"
#include "convert/conversion_job.h"
#include "convert/options_dialog.h"
#include "convert/output_options.h"

namespace halcyra {

void WireConversion(Form1& form) {
  Form1* f = &form;
  QObject::connect(f, &Form1::Option1Clicked, f, [f] { Option1_Click(*f); });
  QObject::connect(f, &Form1::Option2Clicked, f, [f] { Option2_Click(*f); });
  QObject::connect(f, &Form1::Text1Changed, f, [f] { Text1_Change(*f); });
  QObject::connect(f, &Form1::Slider1Changed, f, [f] { Slider1_Change(*f); });
  QObject::connect(f->PushButton6, &QPushButton::clicked, f, [f] { PushButton6_Click(*f); });
  QObject::connect(f->PushButton8, &QPushButton::clicked, f, [f] { PushButton8_Click(*f); });
  // Of makes the job here if it does not exist yet, so the button and Esc both reach the same job.
  ConversionJob* job = &ConversionJob::Of(form);
  QObject::connect(f->PushButton2, &QPushButton::clicked, job, [job] { job->PushButton2_Click(); });
  // Esc stops a running job, as the button does while it reads Stop.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), f);
  QObject::connect(escape, &QShortcut::activated, job, [job] { job->Stop(); });
}

}  // namespace halcyra
