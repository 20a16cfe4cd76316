#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <set>

#include "sys/file_identity.h"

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
// or one of its inputs, and no renamed output replaces any file at all. Whether a name holds a
// file of the run is the file system's answer (FileIdentity), so that a folder that ignores
// letter case, a link or a second name of a file are seen through.
class OutputClaims {
 public:
  // Puts an output under `name`. With `replace` an existing file there is replaced; without,
  // the name must be free on disk and is taken in one step: false when it is not free. Raises
  // a RuntimeError when the output cannot be put there at all.
  using Put = std::function<bool(const QString& name, bool replace)>;

  // An input of the run: the file its path leads to, and the path's own entry for a link.
  void AddInput(const QString& path);
  // Puts an output at `wanted` when no file of the run is there, replacing a file an earlier
  // run left there. Otherwise at the first of "stem (2).jpg", "stem (3).jpg", ... in the same
  // folder that is free on disk, so that a user's own "stem (2).jpg" is passed over, never
  // replaced; a taken name that `may_replace` allows (and that holds no file of this run) is
  // replaced instead. With `keep_existing`, a file an earlier run left at `wanted` is passed
  // over as well. Returns the name used, held from then on.
  QString Claim(const QString& wanted, const Put& put, bool keep_existing = false,
                const std::function<bool(const QString& name)>& may_replace = {});
  // Whether a file of the run (an input, or an output it put there) is at `path`.
  bool Held(const QString& path) const { return HeldByRun(path); }

 private:
  bool HeldByRun(const QString& path) const;
  void Hold(const QString& path);

  std::set<FileIdentity> held_;
  // Per folder, the outputs' names in case-folded form: for file systems that number each
  // spelling of a name on its own (FUSE ones without inode numbers of their own).
  QHash<QString, QSet<QString>> folded_names_;
};
}  // namespace halcyra
