// Inputs that are no files.
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <QThread>

#include "app/settings_store.h"
#include "conversion_job_fixture.h"
#include "unit/scoped_tmpfs.h"

namespace halcyra::test {
namespace {

class InputsTest : public ConversionJobE2ETest {
 protected:
  void SetUp() override {
    ConversionJobE2ETest::SetUp();
    flags = home.filePath(QStringLiteral("flags"));
    ASSERT_TRUE(QDir().mkpath(flags));
  }
  QByteArray Flag(const char* name) const {
    return ShellQuote(flags + QLatin1Char('/') + QLatin1String(name)).toUtf8();
  }
  // Shell text: whether the page "$5" belongs to the input `name` (told by its staged copy).
  QByteArray Belongs(const QString& name) const {
    return "cmp -s \"$(dirname \"$5\")/staged.tif\" " +
           ShellQuote(inputs + QLatin1Char('/') + name).toUtf8();
  }
  QByteArray Converter() const {
    return ShellQuote(Built("/tools/page_converter/nconvert")).toUtf8();
  }
  // The converter, made to wait for `flag` on the pages of input `name`.
  QByteArray WaitingConverter(const QString& name, const char* flag) const {
    return "if " + Belongs(name) + "; then i=0\n  while [ ! -e " + Flag(flag) +
           " ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\nfi\nexec " + Converter() +
           " \"$@\"\n";
  }
  // The areas of the running job's inputs, in the order they were made.
  QStringList Areas() const {
    if (JobFolders().isEmpty()) return {};
    const QDir job(temp + QLatin1Char('/') + JobFolders().first());
    QStringList areas;
    for (const QString& name : job.entryList({QStringLiteral("input-*")}, QDir::Dirs)) {
      areas.append(job.filePath(name));
    }
    std::sort(areas.begin(), areas.end(), [](const QString& a, const QString& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return areas;
  }
  QString OutFile(const QString& name) const { return out + QLatin1Char('/') + name; }

  QString flags;
};

TEST_F(InputsTest, PipeAndDeviceOnTheListAreNamedAndNeverRead) {
  const QString fifo = inputs + QStringLiteral("/pipe.tif");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString link = inputs + QStringLiteral("/zero.tif");
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
  AppendRow(*form->ListView1, fifo);
  Input(QStringLiteral("good.tif"), {{FixturePage::kRgb, 16, 8}});
  AppendRow(*form->ListView1, QStringLiteral("/dev/zero"));
  AppendRow(*form->ListView1, link);
  Run();

  // Each is reported where it was staged, as any input that cannot be read is.
  const std::vector<PromptRecord> errors = prompts.ErrorReports();
  ASSERT_EQ(errors.size(), 3u);
  for (const PromptRecord& error : errors) {
    EXPECT_EQ(error.text,
              ErrorReportText(QStringLiteral("not a regular file"), labels::kPushButton2, 156));
  }
  EXPECT_EQ(Messages().back(), QStringLiteral("Done.\n\n3 of 4 files could not be converted:\n"
                                              "pipe.tif: not a regular file\n"
                                              "zero: not a regular file\n"
                                              "zero.tif: not a regular file"));
  ExpectJpeg(OutFile(QStringLiteral("good.jpg")), 16, 8);
  EXPECT_EQ(Entries(out).size(), 1);
  EXPECT_EQ(Entries(temp), QStringList());
}

}  // namespace
}  // namespace halcyra::test
