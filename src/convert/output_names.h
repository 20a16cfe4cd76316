#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace halcyra {

// The output base of an input: `folder`, a separator and the input's file name without its
// last extension, with doubled separators collapsed.
QString OutputBase(const QString& folder, const QString& input);
// The JPEG of page `page` (from 1) of an input of `page_count` pages: page 1 is base + ".jpg",
// page k is base + "_p" + k padded with zeros to the digits of page_count + ".jpg".
QString PageOutputPath(const QString& base, int page, int page_count);
// Page file names in page order: the splitter's suffixes count up alphabetically, and longer
// suffixes come after shorter ones.
QStringList SortedPageNames(QStringList names);
// The page number a page file's name carries: the digits between the prefix and ".tif"; 0
// when there are none.
int PageNumberOf(const QString& page_name, const QString& prefix);
// A file name up to its first "." (the whole name when it has none).
QString StemOf(const QString& name);

// The outputs of one run, so that no output of the run replaces another output of the same run
// or one of its inputs. Outputs left by earlier runs are not held.
class OutputClaims {
 public:
  // An input of the run, under its own name and, for a link, the file it leads to.
  void AddInput(const QString& path);
  // `wanted` when it is free; otherwise the first free name "stem (2).jpg", "stem (3).jpg", ...
  // in the same folder. The returned name is held from then on.
  QString Claim(const QString& wanted);

 private:
  bool Taken(const QString& path) const;
  QSet<QString> taken_;
};

}  // namespace halcyra
