#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "convert/job_input.h"
#include "convert/job_report.h"

namespace halcyra {

// What the file at `path` is by its first bytes when it is no TIFF: "not a TIFF file: it is a
// JPEG image", "not a TIFF file: it is empty", "not a TIFF file". "" for a TIFF (classic or
// BigTIFF, either byte order) and for what is no regular file or cannot be read, whose tool or
// staging said why.
QString NotTiffReason(const QString& path);

// Why an input gave no JPEG, in words a user can act on: what the file is when it is no TIFF,
// else what the tools and steps said.
QString PlainReason(const JobInput& in);

// Failed inputs whose file names are shared are named by their whole path instead, so that the
// user can tell them apart. `paths[i]` is the input of `failures[i]`.
void NameSharedFailures(QList<FailedInput>& failures, const QStringList& paths);

}  // namespace halcyra
