/*
 * Tests the byte shifter used for scrambling texts. Shifting by a cycling key with +1 and then -1
 * must round-trip and keep the length, the result must never hold a zero byte, and an input of
 * 32767 bytes must raise kOverflow. ScrambleText and UnscrambleText must carry any text, including
 * non-Latin paths and the empty string, through characters 1 to 255 and back. The last test checks
 * the shipped sample images with the tiffinfo tool.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "filelist/sample_files.h"
#include "sys/runtime_error.h"

namespace halcyra::test {
namespace {

TEST(ScrambleTest, EveryByteAtEveryKeyPositionRoundTripsAndNeverGivesZero) {
  const QByteArray key = kScramblingKey.toUtf8();
  // Padding with offset filler bytes makes codes 1 to 255 start at each key position in turn, so
  // every byte meets every key character.
  for (int offset = 0; offset < key.size(); ++offset) {
    QByteArray bytes(offset, 'x');
    for (int code = 1; code <= 255; ++code) bytes.append(static_cast<char>(code));
    const QByteArray scrambled = ShiftBytes(bytes, key, +1);
    ASSERT_EQ(scrambled.size(), bytes.size());
    EXPECT_FALSE(scrambled.contains('\0')) << "key offset " << offset;
    EXPECT_EQ(ShiftBytes(scrambled, key, -1), bytes) << "key offset " << offset;
  }
}

TEST(ScrambleTest, KnownValues) {
  // "t" is 116: 'a' (97) + 116 = 213; 255 - 116 + 116 wraps to 255; 200 + 116 - 255 = 61.
  EXPECT_EQ(ShiftBytes("a", "t", +1), QByteArray("\xD5"));
  EXPECT_EQ(ShiftBytes("\x8B", "t", +1), QByteArray("\xFF"));
  EXPECT_EQ(ShiftBytes("\xC8", "t", +1), QByteArray("="));
  // The wrap is by 255, not 256: 1 - 116 + 255 = 140. This is why no byte ever shifts to zero.
  EXPECT_EQ(ShiftBytes("\x01", "t", -1), QByteArray("\x8C"));
  // The key cycles.
  EXPECT_EQ(ShiftBytes("aaa", "ab", +1),
            ShiftBytes("a", "a", +1) + ShiftBytes("a", "b", +1) + ShiftBytes("a", "a", +1));
}

TEST(ScrambleTest, TextOfEveryCodeAndAnyPathRoundTrips) {
  QString every;
  for (char16_t code = 1; code <= 255; ++code) every.append(QChar(code));
  for (const QString& text : {every, QStringLiteral("/opt/Größe/東京 scans/a|b.tif"), QString()}) {
    const QString scrambled = ScrambleText(text, kScramblingKey);
    for (const QChar c : scrambled) {
      EXPECT_GE(c.unicode(), 1);
      EXPECT_LE(c.unicode(), 255);
    }
    EXPECT_EQ(UnscrambleText(scrambled, kScramblingKey), text);
  }
  // Plain ASCII keeps its length.
  EXPECT_EQ(ScrambleText(QStringLiteral("/a/b.tif"), kScramblingKey).size(), 8);
}

TEST(ScrambleTest, TooLongTextOverflows) {
  // 32766 bytes is the largest input accepted; one more byte must throw a RuntimeError carrying
  // kOverflow.
  EXPECT_NO_THROW(ShiftBytes(QByteArray(32766, 'a'), "k", +1));
  try {
    ShiftBytes(QByteArray(32767, 'a'), "k", +1);
    FAIL() << "no failure";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), kOverflow);
  }
}

// The images shipped in resources/Samples are what the program offers as samples.
TEST(ShippedSamplesTest, ThreeSmallTiffsOfTheirKinds) {
  const QString folder = qEnvironmentVariable("HALCYRA_SOURCE_DIR") + "/resources/Samples/";
  struct Sample {
    const char* name;
    int pages;
    const char* must_show;
  };
  // Each sample must be under 300 KiB, show one "Image Width:" line in tiffinfo's report per page,
  // and include the given phrase in that report.
  for (const Sample& s : {Sample{"colour-3-pages.tif", 3, "RGB color"},
                          Sample{"letter-bilevel.tif", 1, "CCITT Group 4"},
                          Sample{"gray-photo.tif", 1, "min-is-black"}}) {
    const QString path = folder + QString::fromUtf8(s.name);
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_LT(QFileInfo(path).size(), 300 * 1024) << s.name;
    QProcess info;
    info.start("tiffinfo", {path});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_EQ(info.exitCode(), 0) << s.name;
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_EQ(text.count("Image Width:"), s.pages) << s.name;
    EXPECT_TRUE(text.contains(QString::fromUtf8(s.must_show))) << s.name;
  }
  // No file other than these three may lie in the samples folder.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

}  // namespace
}  // namespace halcyra::test
