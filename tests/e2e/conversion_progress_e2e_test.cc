// Where a run stands, as the bar tells it: the input, its page and the totals.
#include "conversion_job_fixture.h"

namespace halcyra::test {
namespace {

TEST_F(ConversionJobE2ETest, BarNamesTheFileItsPageAndTheTotalsInTheMiddleOfAnInput) {
  // Page 3 of fax.tif runs until the test has read the bar.
  const QString fax = inputs + QStringLiteral("/fax.tif");
  const QString running = home.filePath(QStringLiteral("running"));
  const QString read = home.filePath(QStringLiteral("read"));
  Wrap(kNconvertTool,
       "if cmp -s \"$(dirname \"$5\")/staged.tif\" " + ShellQuote(fax).toUtf8() +
           "; then case \"$5\" in */quenfield3.tif)\n  : >" + ShellQuote(running).toUtf8() +
           "\n  i=0; while [ ! -e " + ShellQuote(read).toUtf8() +
           " ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done ;;\n"
           "esac; fi\nexec " +
           ShellQuote(Built("/tools/page_converter/nconvert")).toUtf8() + " \"$@\"\n");
  Input(QStringLiteral("a.tif"), {{FixturePage::kRgb, 12, 6}});
  Input(QStringLiteral("fax.tif"), {{FixturePage::kRgb, 20, 10},
                                    {FixturePage::kRgb, 21, 10},
                                    {FixturePage::kRgb, 22, 10},
                                    {FixturePage::kRgb, 23, 10}});
  Input(QStringLiteral("c.tif"), {{FixturePage::kRgb, 14, 7}});
  QString text;
  during_run = [&] {
    if (!text.isEmpty() || !QFile::exists(running) ||
        !QFile::exists(out + QStringLiteral("/fax_p2.jpg")))
      return;
    // Page 2 is delivered just before page 3 is named.
    if (form->ProgressBar1->Text().startsWith(QStringLiteral("fax.tif: page 2 "))) return;
    text = form->ProgressBar1->Text();
    WriteAll(read, {});
  };
  Run();
  // After a few pages the text may go on with a guess of the time left.
  EXPECT_TRUE(text.startsWith(QStringLiteral("fax.tif: page 3 of 4 (file 2 of 3)")))
      << text.toStdString();
  std::set<QString> pages;
  for (const Seen& s : seen) {
    if (s.text.startsWith(QStringLiteral("fax.tif: page "))) pages.insert(s.text.left(22));
  }
  // Page by page, each one seen while it ran.
  EXPECT_EQ(pages, std::set<QString>({QStringLiteral("fax.tif: page 1 of 4 ("),
                                      QStringLiteral("fax.tif: page 2 of 4 ("),
                                      QStringLiteral("fax.tif: page 3 of 4 ("),
                                      QStringLiteral("fax.tif: page 4 of 4 (")}));
  ExpectIdleAfterRun();
}

}  // namespace
}  // namespace halcyra::test
