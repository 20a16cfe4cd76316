#pragma once

#include <QList>
#include <QString>

namespace halcyra {

// An input that gave no JPEG, or not one for every page.
struct FailedInput {
  QString name;    // the input's file name
  QString reason;  // what the tool or the failing step said; may be empty
};

// How many failed inputs the final box names.
inline constexpr int kMaxNamedFailures = 10;

// The final box: "Done." and, when inputs failed, how many and the first of them by name.
QString DoneMessage(const QList<FailedInput>& failures, int input_count);

}  // namespace halcyra
