#pragma once

#include <QString>
#include <functional>

namespace halcyra {

class Prompts;
class RuntimeError;

// Location labels of the procedures that carry an error trap.
namespace labels {
inline const QString kFormLoad = QStringLiteral("in Brenmoor2021/08/31.Form1.Form_Load ");
inline const QString kPushButton1 =
    QStringLiteral("in Brenmoor2021/08/31.Form1.PushButton1_Click ");
inline const QString kPushButton2 =
    QStringLiteral("in Brenmoor2021/08/31.Form1.PushButton2_Click ");
inline const QString kPushButton3 =
    QStringLiteral("in Brenmoor2021/08/31.Form1.PushButton3_Click ");
inline const QString kPushButton4 =
    QStringLiteral("in Brenmoor2021/08/31.Form1.PushButton4_Click ");
inline const QString kPushButton5 =
    QStringLiteral("in Brenmoor2021/08/31.Form1.PushButton5_Click ");
inline const QString kPushButton6 =
    QStringLiteral("in Brenmoor2021/08/31.Form1.PushButton6_Click ");
inline const QString kPushButton7 =
    QStringLiteral("in Brenmoor2021/08/31.Form1.PushButton7_Click ");
inline const QString kGetSubDirectories2016 =
    QStringLiteral("in Tarrowby2021/08/31.AddFolder.GetSubDirectories2016 ");
}  // namespace labels

// The report's text: description, CR LF, label, "at line ", the number, CR CR, the request.
QString ErrorReportText(const QString& description, const QString& label, int line);

// Shows the report in a modal warning box titled "Application Error" with OK only.
void ReportError(Prompts& prompts, const QString& description, const QString& label, int line);

// One run of a procedure with an error trap. Each Step runs one numbered line; a failure in it
// is reported with the label and that line, and the procedure carries on with the next step.
class TrappedProcedure {
 public:
  // Returns true when the failure was handled and the procedure must end at once.
  using Filter = std::function<bool(const RuntimeError&)>;

  TrappedProcedure(QString label, Prompts& prompts, Filter filter = {})
      : label_(std::move(label)), prompts_(prompts), filter_(std::move(filter)) {}

  // Runs `step` unless the procedure has ended. Returns false when the step failed or did not
  // run, so a caller can tell whether values the step sets are there.
  bool Step(int line, const std::function<void()>& step);
  // Runs a test; a failed test counts as true, so execution continues in its guarded block.
  bool Test(int line, const std::function<bool()>& test);

  bool ended() const { return ended_; }
  int line() const { return line_; }

 private:
  QString label_;
  Prompts& prompts_;
  Filter filter_;
  int line_ = 100;
  bool ended_ = false;
};

}  // namespace halcyra
