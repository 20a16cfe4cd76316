#pragma once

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
// A file name up to its first "." (the whole name when it has none).
QString StemOf(const QString& name);

}  // namespace halcyra
