/*
 * Tests SettingsStore and the text conversions used on stored values. A missing key yields the
 * caller's default, and an empty value is stored as present rather than missing. Every character
 * from 1 to 255, plus the format's separators, must survive a write and a read through a second
 * store on the same file. ToInteger32 and ToBoolean are checked for the texts they accept and the
 * error numbers they raise.
 */
#include "app/settings_store.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

TEST(SettingsStoreTest, MissingKeysGiveTheDefaultAndValuesRoundTrip) {
  test::TempDir dir;
  const QString file = dir.File(QStringLiteral("store.conf"));
  SettingsStore store(file);
  EXPECT_EQ(store.Read(QStringLiteral("Slider1"), QStringLiteral("85")), QStringLiteral("85"));
  store.Write(QStringLiteral("Text1"), QString());
  // Every code a scrambled text may hold, and separators that the file format escapes.
  QString odd;
  for (int code = 1; code <= 255; ++code) odd += QChar(code);
  odd += QStringLiteral("=;,\"/\\[]#");
  store.Write(QStringLiteral("Snapshot"), odd);
  // A second store over the same file sees the writes at once.
  SettingsStore other(file);
  // Getting an empty string back instead of "default" shows that writing an empty value creates
  // the key.
  EXPECT_EQ(other.Read(QStringLiteral("Text1"), QStringLiteral("default")), QString());
  EXPECT_EQ(other.Read(QStringLiteral("Snapshot"), QString()), odd);
}

struct IntegerCase {
  const char* text;
  int value;
  int error;  // 0 when the conversion succeeds
};

class ToInteger32Test : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ToInteger32Test, Converts) {
  const IntegerCase& c = GetParam();
  if (c.error == 0) {
    EXPECT_EQ(ToInteger32(QString::fromUtf8(c.text)), c.value) << c.text;
    return;
  }
  try {
    ToInteger32(QString::fromUtf8(c.text));
    FAIL() << c.text << " converted";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), c.error) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToInteger32Test,
    ::testing::Values(IntegerCase{"85", 85, 0}, IntegerCase{" 100 ", 100, 0},
                      IntegerCase{"84.6", 85, 0}, IntegerCase{"84.5", 84, 0},
                      IntegerCase{"85.5", 86, 0}, IntegerCase{"-3", -3, 0},
                      IntegerCase{"2147483647", 2147483647, 0},
                      IntegerCase{"2147483648", 0, kOverflow}, IntegerCase{"1e12", 0, kOverflow},
                      IntegerCase{"abc", 0, kTypeMismatch}, IntegerCase{"", 0, kTypeMismatch},
                      IntegerCase{"nan", 0, kTypeMismatch}, IntegerCase{"inf", 0, kTypeMismatch},
                      IntegerCase{"85%", 0, kTypeMismatch}));

TEST(ToBooleanTest, TrueFalseInAnyCaseOrNumbers) {
  EXPECT_TRUE(ToBoolean(QStringLiteral("True")));
  EXPECT_TRUE(ToBoolean(QStringLiteral("TRUE")));
  EXPECT_FALSE(ToBoolean(QStringLiteral("false")));
  EXPECT_TRUE(ToBoolean(QStringLiteral("1")));
  // Any nonzero number, -1 included, reads as true.
  EXPECT_TRUE(ToBoolean(QStringLiteral("-1")));
  EXPECT_FALSE(ToBoolean(QStringLiteral("0")));
  for (const char* bad : {"yes", "", "Truee"}) {
    try {
      ToBoolean(QString::fromUtf8(bad));
      FAIL() << bad << " converted";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), kTypeMismatch);
    }
  }
}

}  // namespace
}  // namespace halcyra
