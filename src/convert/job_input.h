#pragma once

#include <QString>
#include <QStringList>
#include <iterator>
#include <map>
#include <set>

#include "convert/conversion_job.h"
#include "sys/path_helpers.h"

namespace halcyra {

// Our own ASCII name for an input's staged copy: no user's file name reaches a script, and it
// can never look like a page file.
inline const QString kStagedName = QStringLiteral("staged.tif");

// How many failed pages of one input the final box names.
inline constexpr int kMaxNamedPages = 3;

// One input of a running job: its files in the job folder and what became of its pages.
struct ConversionJob::Input {
  int row = 0;
  int rows = 0;          // the list's row count when the input began, for the bar
  QString area;          // its own folder in the job folder: staged copy, report, pages, JPEGs
  bool adopted = false;  // staged and split ahead of its turn
  bool pages_known = false;
  qsizetype next_page = 0;  // the first page whose run the job has not yet taken
  QString input, staged, page_path, stem;
  QStringList pages;
  int expected = 0;                     // pages that should give a JPEG
  int converted = 0;                    // pages whose JPEG reached the output folder
  int announced = 0;                    // pages the splitter said the input holds
  QString reason;                       // the first thing that went wrong with the input as a whole
  bool broken = false;                  // a tool run failed in a way no page accounts for
  std::set<int> failed_numbers;         // every page that gave no JPEG
  std::map<int, QString> failed_pages;  // the first few of them -> why

  void Note(const QString& what) {
    if (reason.isEmpty()) reason = what;
  }
  void NotePage(int page, const QString& what) {
    if (!failed_numbers.insert(page).second) return;
    failed_pages.emplace(page, what.isEmpty() ? QStringLiteral("no JPEG") : what);
    if (failed_pages.size() > kMaxNamedPages) failed_pages.erase(std::prev(failed_pages.end()));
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
