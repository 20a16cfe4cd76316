// The lines `halcyra --convert` prints for an input, and its last line.
#include "program/console_lines.h"

#include <gtest/gtest.h>

namespace halcyra {
namespace {

// Passed to OutcomeLine as its path formatter; it leaves paths unchanged, so the expected lines
// can quote them as written.
QString Plain(const QString& path) { return path; }

// The expected lines show the cases covered: a page count, a renamed JPEG after " -> ", a warning
// after "; warning: ", per-page prefixes once an input has several pages, a failure whose reason
// has its newline turned into a space, and a skipped input.
TEST(ConsoleLinesTest, AnInputsLineNamesItsRenamedJpegsAndWarnings) {
  const QString warning = QStringLiteral("the page's EXIF, XMP and IPTC were not kept: no room");
  const struct {
    ConversionJob::InputOutcome outcome;
    const char* line;
  } cases[] = {
      {{QStringLiteral("in/a.tif"), 3, 3, false, false, {}, {}, {}, {}, nullptr},
       "in/a.tif: 3 pages"},
      {{QStringLiteral("in/b/scan.tif"),
        1,
        1,
        false,
        false,
        {},
        {{1, "out/scan (2).jpg"}},
        {},
        {},
        nullptr},
       "in/b/scan.tif: 1 page -> out/scan (2).jpg"},
      {{QStringLiteral("in/one.tif"), 1, 1, false, false, {}, {}, {{1, warning}}, {}, nullptr},
       "in/one.tif: 1 page; warning: the page's EXIF, XMP and IPTC were not kept: no room"},
      {{QStringLiteral("fax.tif"),
        3,
        3,
        false,
        false,
        {},
        {{2, "out/fax_p2 (2).jpg"}},
        {{3, warning}},
        {},
        nullptr},
       "fax.tif: 3 pages; page 2 -> out/fax_p2 (2).jpg; page 3 warning: the page's EXIF, XMP and "
       "IPTC were not kept: no room"},
      {{QStringLiteral("f.tif"),
        1,
        2,
        false,
        true,
        QStringLiteral("page 2: bad\nstrip"),
        {{1, "out/f (2).jpg"}},
        {},
        {},
        nullptr},
       "f.tif: failed (1 of 2 pages converted): page 2: bad strip; page 1 -> out/f (2).jpg"},
      {{QStringLiteral("s.tif"), 0, 1, true, false, {}, {}, {}, {}, nullptr},
       "s.tif: skipped: its JPEGs exist"},
  };
  // Comparing as std::string lets gtest print both lines in full when a case differs.
  for (const auto& c : cases) {
    EXPECT_EQ(OutcomeLine(c.outcome, Plain).toStdString(), c.line);
  }
}

// Named controls become \n, \t and \r, and other controls become three-digit octal (ESC is \033,
// DEL is \177). The C1 control U+0085 is written as the octal of each of its UTF-8 bytes, C2 and
// 85, giving \302\205. Printable non-ASCII letters stay as they are.
TEST(ConsoleLinesTest, ControlCharactersAreWrittenOutAsLsDoes) {
  EXPECT_EQ(EscapeControls(QStringLiteral("a\nb\tc\rd\x1b[31me\x7f\u0085 caf\u00e9 \u65e5")),
            QStringLiteral("a\\nb\\tc\\rd\\033[31me\\177\\302\\205 caf\u00e9 \u65e5"));
}

// Only the opening "Done." is swapped for a failure or warning phrase, and failures win when both
// flags are set. The last case keeps a different opening as it is, and in every case the summary's
// newline becomes a space.
TEST(ConsoleLinesTest, TheLastLineSaysDoneOnlyWhenNothingFailedOrWarned) {
  const QString summary = QStringLiteral("1 JPEG file was written to out.\n1 file, 1 page.");
  EXPECT_EQ(FinalLine(QStringLiteral("Done."), summary, false, false),
            QStringLiteral("Done. 1 JPEG file was written to out. 1 file, 1 page."));
  EXPECT_EQ(
      FinalLine(QStringLiteral("Done."), summary, true, true),
      QStringLiteral("Finished with failures. 1 JPEG file was written to out. 1 file, 1 page."));
  EXPECT_EQ(
      FinalLine(QStringLiteral("Done."), summary, false, true),
      QStringLiteral("Finished with warnings. 1 JPEG file was written to out. 1 file, 1 page."));
  EXPECT_EQ(FinalLine(QStringLiteral("Stopped. 1 file was converted."), summary, true, false),
            QStringLiteral("Stopped. 1 file was converted. 1 JPEG file was written to out. 1 file, "
                           "1 page."));
}

}  // namespace
}  // namespace halcyra
