#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace halcyra {

// The output base of an input: `folder`, a separator and the input's file name without its
// last extension, with doubled separators collapsed.
QString OutputBase(const QString& folder, const QString& input);
// The JPEG of page `page` (from 1) of an input of `page_count` pages: page 1 is base + ".jpg",
// page k is base + "_p" + k padded with zeros to the digits of page_count + ".jpg".
QString PageOutputPath(const QString& base, int page, int page_count);
// Page file names in page order: the splitter numbers its pages, and a longer number (a file
// named by another tool without padding) comes after a shorter one.
QStringList SortedPageNames(QStringList names);
// The page number a page file's name carries: the digits between the prefix and ".tif"; 0
// when there are none.
int PageNumberOf(const QString& page_name, const QString& prefix);
// A file name up to its first "." (the whole name when it has none).
QString StemOf(const QString& name);

// The outputs of one run, so that no output of the run replaces another output of the same run
// or one of its inputs, and no renamed output replaces any file at all.
class OutputClaims {
 public:
  // Puts an output under `name`. With `replace` an existing file there is replaced; without,
  // the name must be free on disk and is taken in one step: false when it is not free. Raises
  // a RuntimeError when the output cannot be put there at all.
  using Put = std::function<bool(const QString& name, bool replace)>;

  // An input of the run, under its own name and, for a link, the file it leads to.
  void AddInput(const QString& path);
  // Puts an output at `wanted` when no file of the run holds that name, replacing a file an
  // earlier run left there. Otherwise at the first of "stem (2).jpg", "stem (3).jpg", ... in the
  // same folder that no file of the run holds and that is free on disk, so that a user's own
  // "stem (2).jpg" is passed over, never replaced. Returns the name used, held from then on.
  QString Claim(const QString& wanted, const Put& put);

 private:
  bool Taken(const QString& path) const;
  QSet<QString> taken_;
};

}  // namespace halcyra
