/*
 * Tests RefusedAsInput, StageInput and InputIdentityOf. A parameterized table gives, for each kind
 * of path, whether it is refused as input: plain files, links to them and missing paths are
 * accepted, while pipes, links to pipes, devices and folders are refused. StageInput copies an
 * input to a target and returns the input's identity. On non-regular input or a full disk it
 * throws RuntimeError and leaves no target. An identity taken later tells whether the input was
 * replaced.
 */
#include "sys/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "scoped_tmpfs.h"
#include "support/temp_dir.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

using test::ScopedTmpfs;
using test::TempDir;

// Returns an empty array when the file cannot be opened, so a missing target compares as empty.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct KindCase {
  const char* name;
  // Builds the path to test inside the case's own temp tree.
  std::function<QString(const TempDir&)> make;
  bool refused;
};

class InputKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(InputKindTest, OnlyRegularFilesMayBeAddedLinksFollowed) {
  TempDir tree;
  const QString path = GetParam().make(tree);
  EXPECT_EQ(RefusedAsInput(path), GetParam().refused) << path.toStdString();
}

QString Fifo(const TempDir& tree, const char* name) {
  const QString path = tree.File(QString::fromLatin1(name));
  // EXPECT rather than ASSERT, because this helper returns a value.
  EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  return path;
}

// The link always takes the name "link", so each tree holds at most one.
QString LinkTo(const TempDir& tree, const QString& target) {
  const QString path = tree.File(QStringLiteral("link"));
  EXPECT_TRUE(QFile::link(target, path));
  return path;
}

// The last argument names each instance after its case, for example "link_to_fifo".
INSTANTIATE_TEST_SUITE_P(
    Kinds, InputKindTest,
    ::testing::Values(
        KindCase{"file", [](const TempDir& t) { return t.Write("a.tif"); }, false},
        KindCase{"link_to_file", [](const TempDir& t) { return LinkTo(t, t.Write("a.tif")); },
                 false},
        KindCase{"missing", [](const TempDir& t) { return t.File("gone.tif"); }, false},
        KindCase{"fifo", [](const TempDir& t) { return Fifo(t, "p.tif"); }, true},
        KindCase{"link_to_fifo", [](const TempDir& t) { return LinkTo(t, Fifo(t, "p.tif")); },
                 true},
        KindCase{"device", [](const TempDir&) { return QStringLiteral("/dev/zero"); }, true},
        KindCase{"folder", [](const TempDir& t) { return t.Mkdir("d.tif"); }, true}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(StageInputTest, PipeAndDeviceAreRefusedWithoutBeingRead) {
  TempDir tree;
  const QString target = tree.File("staged.tif");
  // Nobody writes to the pipe: a blocking open would never return.
  for (const QString& source : {Fifo(tree, "p.tif"), QStringLiteral("/dev/zero")}) {
    SCOPED_TRACE(source.toStdString());
    // Each source must throw "not a regular file" without creating the target.
    try {
      StageInput(source, target);
      ADD_FAILURE() << "staged";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.description(), QStringLiteral("not a regular file"));
    }
    EXPECT_FALSE(QFile::exists(target));
  }
}

TEST(StageInputTest, StagedFileHoldsTheInputAndItsIdentityTellsAReplacement) {
  TempDir tree;
  const QString source = tree.Write("a.tif", "first");
  const QString target = tree.File("staged.tif");
  // An existing target is overwritten with the input's bytes.
  tree.Write("staged.tif", "old");  // replaced
  const InputIdentity staged = StageInput(source, target);
  EXPECT_EQ(Bytes(target), QByteArray("first"));
  ASSERT_TRUE(InputIdentityOf(source));
  // The identity taken from the source now equals the one StageInput returned.
  EXPECT_EQ(*InputIdentityOf(source), staged);
  // Replaced by a rename, with the same size: another file.
  const QString next = tree.Write("next.tif", "other");
  // "other" has the same five bytes as "first", so only the identity, not the size, shows that the
  // file was replaced.
  ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(source).constData()),
            0);
  EXPECT_NE(*InputIdentityOf(source), staged);
  EXPECT_FALSE(InputIdentityOf(source)->SameButChangeTime(staged));
  // The staged file is still the input as it was.
  EXPECT_EQ(Bytes(target), QByteArray("first"));
}

TEST(StageInputTest, ACopyAcrossFileSystemsThatDoesNotFitLeavesNothing) {
  TempDir tree;
  const QString source = tree.Write("a.tif", QByteArray(256 * 1024, 's'));
  const QString small = tree.Mkdir("small");
  // A 64 KiB tmpfs on "small" puts the target on another file system, so the 256 KiB input must be
  // copied and cannot fit.
  ScopedTmpfs tmpfs(small, "size=64k");
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.skip_reason();
  const QString target = small + QStringLiteral("/staged.tif");
  try {
    StageInput(source, target);
    ADD_FAILURE() << "staged";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), kDiskFull);
  }
  // Nothing is left behind in the small folder, hidden entries included.
  EXPECT_EQ(QDir(small).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
  // One that fits is a copy with the input's bytes.
  const QString fits = tree.Write("b.tif", QByteArray(16 * 1024, 'b'));
  // 16 KiB fits within the 64 KiB mount, so the copy succeeds.
  StageInput(fits, target);
  EXPECT_EQ(Bytes(target), QByteArray(16 * 1024, 'b'));
}

}  // namespace
}  // namespace halcyra
