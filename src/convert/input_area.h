#pragma once

#include <QString>

#include "convert/tool_invocation.h"

namespace halcyra {

// Each input of a job has a folder of its own in the job's folder, its area: its staged copy,
// the splitter's report, its page files and their JPEGs. The commands run on an area are built
// here only, since a run started ahead of its turn is taken back only when its command line is
// byte for byte the one the turn gives.

// Our own ASCII name for an input's staged copy: no user's file name reaches a script, and it
// can never look like a page file.
inline const QString kStagedName = QStringLiteral("staged.tif");

// `name` in `area`; "" without an area (its making failed and was reported: the run's own steps
// then fail).
QString InArea(const QString& area, const QString& name);
// The JPEG the converter writes for the page file (or staged copy) `name`.
QString JpegInArea(const QString& area, const QString& name);

// The split of the area's staged copy into its page files.
ToolCommand AreaSplitCommand(const QString& area);
// The command for page file `page` of area `area` at quality `quality`.
ToolCommand AreaPageCommand(const QString& area, const QString& page, int quality,
                            const QStringList& encoding = {});
// The whole staged copy converted at once, for an input of one page whose page file failed.
ToolCommand AreaWholeCommand(const QString& area, int quality, const QStringList& encoding = {});

}  // namespace halcyra
