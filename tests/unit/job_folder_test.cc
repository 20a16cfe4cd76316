#include "sys/job_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>

#include "support/temp_dir.h"

namespace halcyra {
namespace {

constexpr char kChildTemp[] = "HALCYRA_JOB_FOLDER_CHILD_TEMP";

bool Exists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Sets a folder's times back by `seconds`.
void Age(const QString& path, int seconds) {
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  const struct timespec times[2] = {{st.st_atime - seconds, 0}, {st.st_mtime - seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A job folder of another process, which holds it until killed.
TEST(JobFolderChild, HoldUntilKilled) {
  const QString temp = qEnvironmentVariable(kChildTemp);
  if (temp.isEmpty()) GTEST_SKIP() << "runs only as the child of JobFolderTest";
  JobFolder folder(temp);
  std::printf("FOLDER %s\n", qPrintable(folder.path()));
  std::fflush(stdout);
  for (;;) ::pause();
}

TEST(JobFolderTest, PrivateLockedFolderIsRemovedWithEverythingInIt) {
  test::TempDir temp;
  QString path;
  {
    JobFolder folder(temp.path());
    path = folder.path();
    EXPECT_EQ(QFileInfo(path).path(), temp.path());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QLatin1String(kJobFolderPrefix)));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QLatin1String(kJobLockName)});
    // A link inside is removed with the folder; what it names stays.
    const QString outside = temp.Write(QStringLiteral("outside/keep.tif"), "keep");
    ASSERT_TRUE(QFile::link(QFileInfo(outside).path(), path + QStringLiteral("/link")));
    temp.Write(QFileInfo(path).fileName() + QStringLiteral("/pages/page-1.tif"), "page");
    // Held by this very job: a cleanup passes it over, also when it is old.
    Age(path, 3600);
    RemoveStaleJobFolders(temp.path());
    EXPECT_TRUE(Exists(path + QStringLiteral("/pages/page-1.tif")));
    JobFolder second(temp.path());
    EXPECT_NE(second.path(), path);
  }
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(QFile(temp.File(QStringLiteral("outside/keep.tif"))).size(), 4);
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("outside")});
}

TEST(JobFolderTest, FolderOfARunningProcessSurvivesAndOfAKilledOneIsRemoved) {
  test::TempDir temp;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kChildTemp), temp.path());
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=JobFolderChild.HoldUntilKilled")});
  QByteArray output;
  while (!output.contains("FOLDER ") || !output.endsWith('\n')) {
    ASSERT_TRUE(child.waitForReadyRead(-1)) << output.toStdString();
    output += child.readAllStandardOutput();
  }
  const qsizetype at = output.indexOf("FOLDER ") + 7;
  const QString path = QString::fromLocal8Bit(output.mid(at, output.indexOf('\n', at) - at));
  ASSERT_TRUE(QFileInfo(path).isDir()) << output.toStdString();
  Age(path, 3600);
  RemoveStaleJobFolders(temp.path());
  EXPECT_TRUE(QFileInfo(path).isDir());

  child.kill();  // SIGKILL: the job has no chance to clean up
  ASSERT_TRUE(child.waitForFinished(-1));
  ASSERT_TRUE(QFileInfo(path).isDir());
  RemoveStaleJobFolders(temp.path());
  EXPECT_FALSE(Exists(path));
}

// In a TEMP the user chose (it may be home), only what this program made is ever removed: the
// exact name, a real folder of the user's, and a marked lock file of the user's that no job holds.
TEST(JobFolderTest, OnlyFoldersThisProgramMadeAreRemoved) {
  test::TempDir temp;
  const QByteArray mark(kJobLockMark);
  struct Case {
    const char* folder;
    const char* lock;  // nullptr: none
    QByteArray lock_bytes;
    bool removed;
  } cases[] = {
      {"halcyra-pages-Ab3x9Z", ".lock", mark, true},        // a killed job's
      {"halcyra-pages-k1ll3d", ".lock-new", mark, true},    // killed before the rename
      {"halcyra-pages-photos", nullptr, {}, false},         // the user's own, no lock
      {"halcyra-pages-backup", ".lock", "", false},         // another program's lock
      {"halcyra-pages-notes1", ".lock", "halcyra", false},  // a mark cut short
      {"halcyra-pages-old", ".lock", mark, false},          // not mkdtemp's six letters
      {"halcyra-pages-1234567", ".lock", mark, false},
      {"halcyra-pages-ab.cde", ".lock", mark, false},
  };
  for (const Case& c : cases) {
    const QString folder = QString::fromLatin1(c.folder);
    temp.Write(folder + QStringLiteral("/picture.jpg"), "keep");
    if (c.lock != nullptr) temp.Write(folder + QLatin1Char('/') + c.lock, c.lock_bytes);
    Age(temp.File(folder), 3600);
  }
  // A marked lock that is a link (to a marked file), and a folder that is a link.
  const QString outside = temp.Write(QStringLiteral("outside/.lock"), mark);
  temp.Write(QStringLiteral("outside/keep.tif"), "keep");
  temp.Mkdir(QStringLiteral("halcyra-pages-linked"));
  temp.Write(QStringLiteral("halcyra-pages-linked/picture.jpg"), "keep");
  ASSERT_TRUE(QFile::link(outside, temp.File(QStringLiteral("halcyra-pages-linked/.lock"))));
  ASSERT_TRUE(
      QFile::link(QFileInfo(outside).path(), temp.File(QStringLiteral("halcyra-pages-xlink1"))));
  const QString file = temp.Write(QStringLiteral("halcyra-pages-file01"), "data");

  RemoveStaleJobFolders(temp.path());
  for (const Case& c : cases) {
    EXPECT_EQ(Exists(temp.File(QString::fromLatin1(c.folder))), !c.removed) << c.folder;
  }
  EXPECT_TRUE(Exists(temp.File(QStringLiteral("halcyra-pages-linked/picture.jpg"))));
  EXPECT_TRUE(QFileInfo(temp.File(QStringLiteral("halcyra-pages-xlink1"))).isSymLink());
  EXPECT_TRUE(Exists(outside));
  EXPECT_TRUE(Exists(temp.File(QStringLiteral("outside/keep.tif"))));
  EXPECT_TRUE(Exists(file));
}

// A marked lock of another user is not a sign that this user's program made the folder.
TEST(JobFolderTest, FolderWhoseLockIsAnotherUsersStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  test::TempDir temp;
  const QString lock = temp.Write(QStringLiteral("halcyra-pages-other1/.lock"), kJobLockMark);
  ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), 65534, 65534), 0);
  RemoveStaleJobFolders(temp.path());
  EXPECT_TRUE(Exists(lock));
}

}  // namespace
}  // namespace halcyra
