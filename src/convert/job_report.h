#pragma once

#include <QList>
#include <QString>

namespace halcyra {

// An input that gave no JPEG, or not one for every page.
struct FailedInput {
  QString name;    // the input's file name
  QString reason;  // what the tool or the failing step said; may be empty
};

// An output that took another name, since an earlier output of the run or an input held its
// own.
struct RenamedOutput {
  QString input;   // the input's file name
  QString output;  // the name the output got
};

// How many failed inputs, and how many renamed outputs, the final box names.
inline constexpr int kMaxNamedFailures = 10;

// The final box: "Done." and, when inputs failed, how many and the first of them by name; then
// the outputs that were renamed.
QString DoneMessage(const QList<FailedInput>& failures, int input_count,
                    const QList<RenamedOutput>& renamed = {});

}  // namespace halcyra
