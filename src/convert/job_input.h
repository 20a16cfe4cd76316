#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "convert/output_names.h"
#include "convert/tool_invocation.h"
#include "sys/input_file.h"
#include "sys/path_helpers.h"

namespace halcyra {

// How many failed pages of one input the final box names.
inline constexpr int kMaxNamedPages = 3;

// One input of a running job: its files in the job folder and what became of its pages. An input
// staged and split ahead of its turn is one too, until its turn adopts what was done.
struct JobInput {
  int row = 0;
  int rows = 0;          // the list's row count when the input began, for the bar
  QString input;         // the row's text when the input was staged
  QString sub_folder;    // the row's sub-folder (RowSubFolder), for outputs that keep the tree
  bool skipped = false;  // every page's JPEG existed and the run skips what exists
  QString area;          // its own folder in the job folder: staged copy, report, pages, JPEGs
  // Its split (for a plain page, its conversion) was started ahead of its turn.
  bool split_ahead = false;
  // One page the splitter would only copy (IsPlainSinglePage): converted without a split, unless
  // that fails.
  bool plain = false;
  bool adopted = false;  // staged and split ahead of its turn, and that work taken
  // The file as it was staged ahead of its turn; its turn takes what was done ahead only while
  // the file is still this one. Its change time counts once the split ahead has ended (the
  // splitter may give the staged file a second name, which changes it).
  std::optional<FileVersion> identity;
  bool identity_settled = false;
  bool pages_known = false;
  qsizetype next_page = 0;  // the first page whose run the job has not yet taken
  QString staged, page_path, stem;
  QStringList pages;
  std::uint64_t pages_bytes = 0;        // the page files' sizes together, once they are known
  int expected = 0;                     // pages that should give a JPEG
  int converted = 0;                    // pages whose JPEG reached the output folder
  QStringList over_cap;                 // "page 3: 212 KB at quality 1, over the 150 KB cap"
  int announced = 0;                    // pages the splitter said the input holds
  QString reason;                       // the first thing that went wrong with the input as a whole
  bool broken = false;                  // a tool run failed in a way no page accounts for
  std::set<int> failed_numbers;         // every page that gave no JPEG
  std::map<int, QString> failed_pages;  // the first few of them -> why
  std::map<int, QString> renamed_pages;  // page -> the path its JPEG took instead of its own
  std::map<int, QString> warned_pages;   // page -> what its delivery lacks (its metadata)
  std::map<int, QString> page_reasons;   // all of them -> why, for a report
  // What a page that gave a JPEG (or was skipped for the one there) left, for a report: where
  // its JPEG is, its bytes, the converter's warning, and the time from its turn to its JPEG.
  struct PageAccount {
    QString output;
    std::uint64_t bytes = 0;
    QString warning;
    std::int64_t milliseconds = 0;
  };
  std::map<int, PageAccount> page_accounts;

  void Note(const QString& what) {
    if (reason.isEmpty()) reason = what;
  }
  void NotePage(int page, const QString& what) {
    if (!failed_numbers.insert(page).second) return;
    failed_pages.emplace(page, what.isEmpty() ? QStringLiteral("no JPEG") : what);
    page_reasons.emplace(page, what.isEmpty() ? QStringLiteral("no JPEG") : what);
    if (failed_pages.size() > kMaxNamedPages) failed_pages.erase(std::prev(failed_pages.end()));
  }
  // The input's page count as far as it is known: its page files, the numbers they carry, the
  // pages named as failed and the splitter's own count. It pads the JPEGs' page numbers, and a
  // count of one lets a failed page be converted from the whole input.
  int PageCount() const {
    // Page files carry their page number, so a page that could not be split keeps its gap.
    int count = static_cast<int>(pages.size());
    for (const QString& page : pages) count = std::max(count, PageNumberOf(page, kPagePrefix));
    if (!failed_numbers.empty()) count = std::max(count, *failed_numbers.rbegin());
    return std::max(count, announced);
  }
  bool Failed() const {
    return broken || pages.isEmpty() || converted < expected || !failed_numbers.empty();
  }
  // "page 3: reason; page 7: reason" (the first few), or the input's own reason.
  QString Reason() const {
    if (failed_numbers.empty()) return reason;
    QStringList parts;
    for (const auto& [page, why] : failed_pages) {
      parts.append(QStringLiteral("page %1: %2").arg(page).arg(why));
    }
    if (failed_numbers.size() > failed_pages.size()) {
      parts.append(
          QStringLiteral("%1 more page(s)").arg(failed_numbers.size() - failed_pages.size()));
    }
    return parts.join(QStringLiteral("; "));
  }
  // The tools name our staged copy and page files; the user knows the input's name.
  QString ForUser(QString text) const {
    if (!staged.isEmpty()) {
      text.replace(staged + QStringLiteral(": "), QString());
      text.replace(staged, GetFileNamePart(input));
    }
    return text;
  }
};

}  // namespace halcyra
