#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>

#include "filelist/folder_scan.h"
#include "support/temp_dir.h"
#include "sys/do_events.h"
#include "sys/file_listing.h"

namespace halcyra::test {
namespace {

using std::chrono::hours;
using std::chrono::nanoseconds;

// Counts the passes of event processing: a queued call that queues itself again each time it
// runs is handled once per pass.
class PassCounter {
 public:
  PassCounter() { Post(); }
  ~PassCounter() { *alive_ = false; }
  int passes() const { return passes_; }

 private:
  void Post() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = alive_] {
          if (!*alive) return;
          ++passes_;
          Post();
        },
        Qt::QueuedConnection);
  }

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int passes_ = 0;
};

TEST(EventPacerTest, LetsEventsThroughOnlyWhenTheIntervalHasPassed) {
  {
    PassCounter counter;
    EventPacer every_look(nanoseconds(0));
    for (unsigned i = 0; i < EventPacer::kStepsPerLook - 1; ++i) every_look.Tick();
    EXPECT_EQ(counter.passes(), 0);  // the clock is not even read yet
    every_look.Tick();
    EXPECT_EQ(counter.passes(), 1);
    for (unsigned i = 0; i < 4 * EventPacer::kStepsPerLook; ++i) every_look.Tick();
    EXPECT_EQ(counter.passes(), 5);
    every_look.Tick(EventPacer::kStepsPerLook);  // a batch of steps counts as many
    EXPECT_EQ(counter.passes(), 6);
  }
  {
    DoEvents();
    PassCounter counter;
    EventPacer hourly(hours(1));
    for (int i = 0; i < 10000; ++i) hourly.Tick();
    EXPECT_EQ(counter.passes(), 0);
  }
}

// A folder of a few thousand files is listed without the window standing still, but only when
// the caller asks for it: the conversion lists its page files without letting events through.
TEST(EventPacerTest, EventsAreHandledWhileOneLargeFolderIsListed) {
  TempDir dir;
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) dir.Write(QStringLiteral("page-%1.tif").arg(i));
  DoEvents();
  {
    PassCounter counter;
    EventPacer pacer(nanoseconds(0));
    EXPECT_EQ(
        FilesOfFolderEntry(dir.path() + QLatin1Char('/'), QStringLiteral("*.tif"), &pacer).size(),
        kFiles);
    EXPECT_GE(counter.passes(), kFiles / static_cast<int>(EventPacer::kStepsPerLook) - 1);
  }
  {
    PassCounter counter;
    EXPECT_EQ(ListFilesInFolder(dir.path(), QStringLiteral("*.tif")).size(), kFiles);
    EXPECT_EQ(counter.passes(), 0);
  }
}

}  // namespace
}  // namespace halcyra::test
