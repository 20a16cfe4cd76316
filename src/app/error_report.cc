/*
 * Builds and shows the error box that trapped procedures report through. TrappedProcedure::Step
 * runs one numbered step and turns a RuntimeError or a standard exception into that box, unless
 * the filter claims the error and ends the procedure. Test wraps Step so that a test that throws
 * reads as passed.
 */
#include "app/error_report.h"

#include "app/product.h"
#include "app/prompts.h"
#include "sys/runtime_error.h"

namespace halcyra {

QString ErrorReportText(const QString& description, const QString& label, int line) {
  return description + QStringLiteral("\r\n") + label + QStringLiteral("at line ") +
         QString::number(line) + QStringLiteral("\r\r") +
         QStringLiteral("Please email screenshot of this message to ") + product::kSupportEmail;
}

void ReportError(Prompts& prompts, const QString& description, const QString& label, int line) {
  prompts.MessageBox(ErrorReportText(description, label, line), kExclamation | kOkOnly,
                     QStringLiteral("Application Error"));
}

bool TrappedProcedure::Step(int line, const std::function<void()>& step) {
  // Once the procedure has ended, every later Step and Test is skipped.
  if (ended_) return false;
  line_ = line;
  try {
    step();
    return true;
  } catch (const RuntimeError& error) {
    // An error the filter claims ends the procedure and shows no box.
    if (filter_ && filter_(error)) {
      ended_ = true;
      return false;
    }
    ReportError(prompts_, error.description(), label_, line_);
  } catch (const std::exception& error) {
    ReportError(prompts_, QString::fromLocal8Bit(error.what()), label_, line_);
  }
  return false;
}

bool TrappedProcedure::Test(int line, const std::function<bool()>& test) {
  bool result = true;
  Step(line, [&] { result = test(); });
  // `result` stays true when the test threw, so a failed test reads as passed; an ended procedure
  // always reads false.
  return ended_ ? false : result;
}

}  // namespace halcyra
