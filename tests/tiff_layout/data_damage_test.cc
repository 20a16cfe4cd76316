// Which of libtiff's messages while pixels are decoded tell of damaged data, and when the watch
// hears them: only inside a scope, and never after it.
#include "tiff_layout/data_damage.h"

#include <gtest/gtest.h>

#include <string>

namespace halcyra::tiff_layout {
namespace {

TEST(DataDamage, DataErrorsAndWarningsOfMissingDataTellOfDamage) {
  const struct {
    bool error;
    const char* message;
    bool damage;
  } cases[] = {
      // Errors of the decoders: the strip came back garbled or not at all.
      {true, "Fax4Decode: Bad code word at line 11 of strip 0 (x 30)", true},
      {true, "Fax4Decode: Uncompressed data (not supported) at line 3 of strip 1 (x 0)", true},
      {true, "LZWDecode: Not enough data at scanline 10 (short 1200 bytes)", true},
      {true, "LogL16Decode: Not enough data at row 4 (short 120 pixels)", true},
      {true, "TIFFFillStrip: Read error on strip 3; got 100 bytes, expected 200", true},
      // Warnings the decoders give while they still return the strip.
      {false, "Fax4Decode: Premature EOF at line 60 of strip 0 (x 0)", true},
      {false, "Fax3Decode1D: Premature EOL at line 2 of strip 0 (got 20, expected 40)", true},
      {false, "Fax3Decode2D: Line length mismatch at line 2 of strip 0 (got 50, expected 40)",
       true},
      {false, "JPEGLib: Premature end of JPEG file", true},
      {false, "JPEGLib: Corrupt JPEG data: premature end of data segment", true},
      {false, "JPEGLib: Corrupt JPEG data: bad Huffman code", true},
      {false, "PackBitsDecode: Terminating PackBitsDecode due to lack of data.", true},
      {false, "JPEGPreDecode: Improper JPEG strip/tile size, expected 40x25, got 40x16", true},
      // Memory, not data.
      {true,
       "TIFFReadEncodedStrip: Memory allocation of 800000000 bytes is beyond the 536870912 "
       "byte limit defined in open options",
       false},
      {true, "TIFFFillStrip: Out of memory", false},
      // Harmless warnings: the picture is whole.
      {false, "LZWDecode: Strip 0 not terminated with EOI code", false},
      {false, "LZWPreDecode: Old-style LZW codes, convert file", false},
      {false, "PackBitsDecode: Discarding 2 bytes to avoid buffer overrun", false},
      {false, "JPEGLib: Corrupt JPEG data: 3 extraneous bytes before marker 0xd9", false},
      {false, "JPEGLib: Corrupt JPEG data: 3 extraneous bytes before marker 0xd3", true},
      {false, "TIFFReadDirectory: Unknown field with tag 65000 (0xfde8) encountered", false},
      {false, "TIFFFetchNormalTag: ASCII value for tag \"Software\" does not end in null byte",
       false},
      {false,
       "JPEGFixupTagsSubsampling: Auto-corrected former TIFF subsampling values [2,2] to "
       "match subsampling values inside JPEG compressed data [1,1]",
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TellsOfDamage(c.error, c.message), c.damage) << c.message;
  }
}

TEST(DataDamage, ReasonQuotesLibtiffsWords) {
  EXPECT_EQ(DamagedDataReason("Fax4Decode: Bad code word at line 11 of strip 0 (x 30)"),
            "the page's data is damaged: Fax4Decode: Bad code word at line 11 of strip 0 (x 30)");
}

TEST(DataDamage, WatchHearsOnlyInsideAScopeAndForgetsAfterIt) {
  DamageWatch watch;
  // Reading the directory: no scope, nothing is kept.
  watch.Hear(true, "TIFFReadDirectory: Sanity check on directory count failed");
  EXPECT_FALSE(watch.listening());
  EXPECT_EQ(watch.damage(), "");
  {
    DamageWatch::Scope decoding(&watch);
    EXPECT_TRUE(watch.listening());
    EXPECT_EQ(decoding.damage(), "");
    watch.Hear(false, "LZWDecode: Strip 0 not terminated with EOI code");
    EXPECT_EQ(decoding.damage(), "");
    watch.Hear(false, "Fax4Decode: Premature EOF at line 9 of strip 0 (x 0)");
    watch.Hear(true, "Fax4Decode: Bad code word at line 10 of strip 0 (x 4)");
    // The first complaint is the one named.
    EXPECT_EQ(decoding.damage(), "Fax4Decode: Premature EOF at line 9 of strip 0 (x 0)");
    {
      // A probe inside: starts clean, and its complaints end with it.
      DamageWatch::Scope probe(&watch);
      EXPECT_EQ(probe.damage(), "");
      watch.Hear(true, "JPEGLib: Bogus marker length");
      EXPECT_EQ(probe.damage(), "JPEGLib: Bogus marker length");
    }
    EXPECT_EQ(decoding.damage(), "Fax4Decode: Premature EOF at line 9 of strip 0 (x 0)");
  }
  EXPECT_FALSE(watch.listening());
  EXPECT_EQ(watch.damage(), "");
  const DamageWatch::Scope none(nullptr);
  EXPECT_EQ(none.damage(), "");
}

}  // namespace
}  // namespace halcyra::tiff_layout
