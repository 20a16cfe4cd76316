/*
 * Checks RuntimeError::FromErrno case by case: each errno gives a fixed number and description,
 * and what() returns the same text as description(). Some codes give a phrase alone; others add
 * the system's strerror text in parentheses. For ENOENT the missing_is_path flag switches both the
 * number and the text between file-not-found and path-not-found.
 */
#include <gtest/gtest.h>

#include <QString>
#include <cerrno>
#include <cstring>

#include "sys/runtime_error.h"

namespace halcyra {
namespace {

// The expected parenthesised part comes from strerror itself, so the expectations follow the
// platform's own wording instead of a fixed English text.
QString SystemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

TEST(RuntimeErrorFromErrno, MapsEachErrnoOntoItsNumberAndKeepsTheSystemsWordsWhereTheyTellMore) {
  struct Case {
    int err;
    bool missing_is_path;
    int number;
    QString description;
  };
  const Case cases[] = {
      {EACCES, false, 70, QStringLiteral("Permission denied")},
      {EPERM, false, 70, QStringLiteral("Permission denied (%1)").arg(SystemText(EPERM))},
      {EROFS, false, 75, QStringLiteral("Path/file access error (Read-only file system)")},
      {EROFS, true, 75, QStringLiteral("Path/file access error (Read-only file system)")},
      {ENOSPC, false, 61, QStringLiteral("Disk full")},
      {EDQUOT, false, 61, QStringLiteral("Disk full (%1)").arg(SystemText(EDQUOT))},
      {ENOENT, false, 53, QStringLiteral("File not found")},
      {ENOENT, true, 76, QStringLiteral("Path not found")},
      {ENOTDIR, true, 76, QStringLiteral("Path not found (%1)").arg(SystemText(ENOTDIR))},
      {ENOMEM, false, 7, QStringLiteral("Out of memory")},
      {EIO, false, 75, QStringLiteral("Path/file access error (%1)").arg(SystemText(EIO))},
      {EISDIR, true, 75, QStringLiteral("Path/file access error (%1)").arg(SystemText(EISDIR))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "errno " << c.err << " missing_is_path " << c.missing_is_path);
    const RuntimeError error = RuntimeError::FromErrno(c.err, c.missing_is_path);
    EXPECT_EQ(error.number(), c.number);
    EXPECT_EQ(error.description(), c.description);
    EXPECT_STREQ(error.what(), c.description.toStdString().c_str());
  }
}

}  // namespace
}  // namespace halcyra
