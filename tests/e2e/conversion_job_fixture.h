#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <set>

#include "app/error_report.h"
#include "conversion_fixtures.h"
#include "convert/conversion_job.h"
#include "convert/tool_invocation.h"
#include "filelist/file_list.h"
#include "support/form_fixture.h"
#include "support/serving_script.h"

// Failure messages show texts, not bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace halcyra::test {

// A file's bytes; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A tool as built, for wrapper scripts that run it.
inline QString Built(const char* tool) {
  return qEnvironmentVariable("HALCYRA_BUILD_DIR") + QLatin1String(tool);
}

// What the window showed while the job ran.
struct Seen {
  QString text;
  double value;
  int pointer;
  bool operator<(const Seen& other) const {
    return std::tie(text, value, pointer) < std::tie(other.text, other.value, other.pointer);
  }
};

// A wired window converting files of its own into `out`, with a TEMP whose path holds shell
// characters.
class ConversionJobE2ETest : public FormFixture {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("TEMP")) old_temp_ = old;
    ASSERT_TRUE(temp_dir_.isValid());
    // The scripts must quote TEMP's own path, whatever it holds.
    temp = temp_dir_.path() + QStringLiteral("/it's $(touch PWNED) `x` é");
    ASSERT_TRUE(QDir().mkdir(temp));
    ASSERT_TRUE(QFile::setPermissions(
        temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ::setenv("TEMP", QFile::encodeName(temp).constData(), 1);
    inputs = home.filePath(QStringLiteral("in put 'folder' $HOME"));
    out = home.filePath(QStringLiteral("out"));
    QDir().mkpath(inputs);
    QDir().mkpath(out);
    Load();
    form->Option1->setChecked(true);
    form->Text1->setText(out + QLatin1Char('/'));
  }
  void TearDown() override {
    if (old_temp_.isEmpty()) {
      ::unsetenv("TEMP");
    } else {
      ::setenv("TEMP", old_temp_.constData(), 1);
    }
  }

  QString Input(const QString& name, const std::vector<FixturePage>& pages = {{}}) {
    const QString path = inputs + QLatin1Char('/') + name;
    WriteTiff(path, pages);
    AppendRow(*form->ListView1, path);
    return path;
  }

  // The real tool, run by a wrapper script of the test's in its place.
  void Wrap(const QString& name, const QByteArray& script) {
    ConversionJob::Of(*form).load_tool = [name, script](const QString& tool) {
      return tool == name ? ServingScript(script) : LoadTool(tool);
    };
  }

  // Clicks Start Converting and notes what the window shows each time events are processed.
  void Run() {
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [this] {
      seen.insert({form->ProgressBar1->Text(), form->ProgressBar1->Value(), form->MousePointer()});
      if (during_run) during_run();
    });
    sampler.start(0);
    form->PushButton2->click();
  }

  std::vector<QString> Messages() const {
    std::vector<QString> texts;
    for (const PromptRecord& record : prompts.Of(PromptRecord::kMessage)) {
      texts.push_back(record.text);
      if (record.title == QLatin1String("Application Error")) continue;
      EXPECT_EQ(record.style, kOkOnly);
      EXPECT_EQ(record.title, form->ApplicationTitle());
    }
    return texts;
  }

  void ExpectJpeg(const QString& path, int width, int height, bool gray = false) {
    const QImage image = DecodeJpeg(path);
    ASSERT_FALSE(image.isNull()) << path.toStdString();
    EXPECT_EQ(image.size(), QSize(width, height)) << path.toStdString();
    if (gray) {
      EXPECT_TRUE(image.isGrayscale()) << path.toStdString();
    }
  }

  // The job folders in TEMP (one while a job runs).
  QStringList JobFolders() const {
    return QDir(temp).entryList({QStringLiteral("halcyra-pages-*")}, QDir::Dirs | QDir::Hidden);
  }

  QStringList Entries(const QString& folder) const {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
  }

  void ExpectIdleAfterRun() {
    EXPECT_EQ(form->ProgressBar1->Value(), 0);
    EXPECT_EQ(form->ProgressBar1->Text(), QStringLiteral("Progress Bar"));
    EXPECT_EQ(form->MousePointer(), kDefaultPointer);
    EXPECT_FALSE(form->ConversionRunning);
  }

  QTemporaryDir temp_dir_;
  QByteArray old_temp_;
  QString temp, inputs, out;
  std::set<Seen> seen;
  std::function<void()> during_run;
};

}  // namespace halcyra::test
