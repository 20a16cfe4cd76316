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

// A page delivered short of something its converter said it could not keep (its metadata).
struct PageWarning {
  QString input;  // the input's file name
  int page = 1;
  int page_count = 1;
  QString warning;  // the converter's words
};

// The warning of a converter that delivered its page: the text after "warning: " in what it
// said (ConverterReason), or "" when it gave none.
QString ConverterWarning(const QString& said);

// The part of a converter's warning that says its page is over the size cap even at quality 1
// ("212 KB at quality 1, over the 150 KB cap"); "" when it says no such thing.
QString OverCapWarning(const QString& warning);

// How many failed inputs, renamed outputs and pages with a warning the final box names.
inline constexpr int kMaxNamedFailures = 10;

// The final box: "Done." and, when inputs failed, how many and the first of them by name; then
// the outputs that were renamed; then the pages delivered with a warning.
QString DoneMessage(const QList<FailedInput>& failures, int input_count,
                    const QList<RenamedOutput>& renamed = {},
                    const QList<PageWarning>& warnings = {});

}  // namespace halcyra
