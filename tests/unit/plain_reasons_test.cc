/*
 * Checks that NotTiffReason looks at a file's leading bytes and names what the file is. The four
 * TIFF header forms in the table get an empty reason. JPEG, PNG, PDF and empty files get a
 * sentence naming their kind, and other bytes get a bare refusal. A path that cannot be opened
 * also gets an empty reason. NameSharedFailures must replace a failure's short name with its full
 * path only when another failure shares that short name.
 */
#include "convert/plain_reasons.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace halcyra {
namespace {

// One table row: the gtest case name, the bytes written to the file, and the exact reason
// expected, which is empty when the file should pass as TIFF.
struct KindCase {
  const char* name;
  QByteArray bytes;
  const char* reason;
};

class NotTiffReasonTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(NotTiffReasonTest, NamesWhatTheFileIsByItsFirstBytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.tif"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Asserting the written count makes a short write fail here, instead of showing up later as a
  // misleading reason.
  ASSERT_EQ(file.write(GetParam().bytes), GetParam().bytes.size());
  file.close();
  EXPECT_EQ(NotTiffReason(path).toStdString(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotTiffReasonTest,
    ::testing::Values(
        KindCase{"TiffLittle", QByteArray("II*\0\x08\0\0\0", 8), ""},
        KindCase{"TiffBig", QByteArray("MM\0*\0\0\0\x08", 8), ""},
        KindCase{"BigTiffLittle", QByteArray("II+\0\x08\0\0\0", 8), ""},
        KindCase{"BigTiffBig", QByteArray("MM\0+\0\x08\0\0", 8), ""},
        KindCase{"Jpeg", QByteArray("\xFF\xD8\xFF\xE0", 4), "not a TIFF file: it is a JPEG image"},
        KindCase{"Png", QByteArray("\x89PNG\r\n\x1A\n", 8), "not a TIFF file: it is a PNG image"},
        KindCase{"Pdf", QByteArray("%PDF-1.4"), "not a TIFF file: it is a PDF document"},
        KindCase{"Empty", QByteArray(), "not a TIFF file: it is empty"},
        KindCase{"Text", QByteArray("II is not enough"), "not a TIFF file"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unreadable path gives the same empty answer as a real TIFF, so no refusal is made on its
// account.
TEST(NotTiffReasonFileTest, FileThatCannotBeReadIsLeftToItsTool) {
  EXPECT_EQ(NotTiffReason(QStringLiteral("/nonexistent/in.tif")), QString());
}

TEST(NameSharedFailuresTest, OnlySharedNamesGetTheirPath) {
  QList<FailedInput> failures = {{QStringLiteral("scan.tif"), QStringLiteral("a")},
                                 {QStringLiteral("other.tif"), QStringLiteral("b")},
                                 {QStringLiteral("scan.tif"), QStringLiteral("c")}};
  // The paths follow the failures' order. scan.tif appears under two folders, so both of its
  // entries take the full path at their index, while the lone other.tif keeps its short name.
  NameSharedFailures(failures, {QStringLiteral("/x/scan.tif"), QStringLiteral("/x/other.tif"),
                                QStringLiteral("/y/scan.tif")});
  EXPECT_EQ(failures[0].name, QStringLiteral("/x/scan.tif"));
  EXPECT_EQ(failures[1].name, QStringLiteral("other.tif"));
  EXPECT_EQ(failures[2].name, QStringLiteral("/y/scan.tif"));
}

}  // namespace
}  // namespace halcyra
