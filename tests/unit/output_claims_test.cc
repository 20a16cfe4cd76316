// Whether an output of a run clashes with a file of the same run is the file system's answer:
// a second name of a file (as a folder that ignores letter case gives "scan.jpg" for
// "Scan.jpg") is seen through, a file of an earlier run is replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "convert/output_names.h"
#include "support/temp_dir.h"
#include "sys/output_file.h"

namespace halcyra {
namespace {

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Claims names in `out` for outputs written under `staging`, as the job delivers them.
class OutputClaimsTest : public ::testing::Test {
 protected:
  QString Deliver(const QString& wanted, const QByteArray& bytes) {
    const QString jpeg = dir.Write(QStringLiteral("staging/page.jpg"), bytes);
    return claims.Claim(out + wanted, [&](const QString& name, bool replace) {
      if (!replace) return MoveIfFree(jpeg, name);
      MoveReplacing(jpeg, name);
      return true;
    });
  }
  // A second name in `out` for a file there, as a folder that ignores case answers.
  void SecondName(const QString& name, const QString& other) {
    ASSERT_EQ(::link(QFile::encodeName(out + name).constData(),
                     QFile::encodeName(out + other).constData()),
              0);
  }

  test::TempDir dir;
  const QString out = dir.Mkdir(QStringLiteral("out")) + QLatin1Char('/');
  OutputClaims claims;
};

TEST_F(OutputClaimsTest, OtherSpellingOfAnOutputOfTheRunIsNeverReplaced) {
  EXPECT_EQ(Deliver(QStringLiteral("Scan.jpg"), "a"), out + QStringLiteral("Scan.jpg"));
  SecondName(QStringLiteral("Scan.jpg"), QStringLiteral("scan.jpg"));
  EXPECT_EQ(Deliver(QStringLiteral("scan.jpg"), "b"), out + QStringLiteral("scan (2).jpg"));
  SecondName(QStringLiteral("scan (2).jpg"), QStringLiteral("SCAN (2).jpg"));
  EXPECT_EQ(Deliver(QStringLiteral("SCAN.jpg"), "c"), out + QStringLiteral("SCAN.jpg"));
  SecondName(QStringLiteral("SCAN.jpg"), QStringLiteral("scaN.jpg"));
  EXPECT_EQ(Deliver(QStringLiteral("scaN.jpg"), "d"), out + QStringLiteral("scaN (2).jpg"));
  EXPECT_EQ(Bytes(out + QStringLiteral("Scan.jpg")), QByteArray("a"));
  EXPECT_EQ(Bytes(out + QStringLiteral("scan (2).jpg")), QByteArray("b"));
  EXPECT_EQ(Bytes(out + QStringLiteral("SCAN.jpg")), QByteArray("c"));
  EXPECT_EQ(Bytes(out + QStringLiteral("scaN (2).jpg")), QByteArray("d"));
}

TEST_F(OutputClaimsTest, FileOfAnEarlierRunIsReplacedAnInputNever) {
  dir.Write(QStringLiteral("out/scan.jpg"), "earlier run");
  const QString input = dir.Write(QStringLiteral("out/x.jpg"), "a TIFF named .jpg");
  claims.AddInput(input);
  // A second name of the input, as "X.jpg" is on a folder that ignores case.
  SecondName(QStringLiteral("x.jpg"), QStringLiteral("X.jpg"));
  // An output under another spelling first: on a folder that tells cases apart, the earlier
  // run's "scan.jpg" is a file of its own all the same.
  EXPECT_EQ(Deliver(QStringLiteral("Scan.jpg"), "other"), out + QStringLiteral("Scan.jpg"));
  EXPECT_EQ(Deliver(QStringLiteral("scan.jpg"), "new"), out + QStringLiteral("scan.jpg"));
  EXPECT_EQ(Deliver(QStringLiteral("X.jpg"), "x"), out + QStringLiteral("X (2).jpg"));
  EXPECT_EQ(Bytes(out + QStringLiteral("scan.jpg")), QByteArray("new"));
  EXPECT_EQ(Bytes(out + QStringLiteral("Scan.jpg")), QByteArray("other"));
  EXPECT_EQ(Bytes(input), QByteArray("a TIFF named .jpg"));
  EXPECT_EQ(Bytes(out + QStringLiteral("X (2).jpg")), QByteArray("x"));
}

}  // namespace
}  // namespace halcyra
