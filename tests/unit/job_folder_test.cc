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

TEST(JobFolderTest, UnlockedFoldersGoOnlyWhenOldAndLinksOrFilesNever) {
  test::TempDir temp;
  const QString young = temp.Mkdir(QStringLiteral("halcyra-pages-young"));
  temp.Write(QStringLiteral("halcyra-pages-young/page.tif"));
  const QString old = temp.Mkdir(QStringLiteral("halcyra-pages-old"));
  temp.Write(QStringLiteral("halcyra-pages-old/page.tif"));
  Age(old, 11 * 60);
  const QString other = temp.Mkdir(QStringLiteral("other-old"));
  Age(other, 3600);
  const QString file = temp.Write(QStringLiteral("halcyra-pages-file"), "data");
  // A link named like a job folder, to an old folder whose lock is free.
  const QString outside = temp.Write(QStringLiteral("outside/keep.tif"), "keep");
  temp.Write(QStringLiteral("outside/.lock"), "");
  Age(QFileInfo(outside).path(), 3600);
  const QString link = temp.File(QStringLiteral("halcyra-pages-x"));
  ASSERT_TRUE(QFile::link(QFileInfo(outside).path(), link));

  RemoveStaleJobFolders(temp.path());
  EXPECT_TRUE(Exists(young + QStringLiteral("/page.tif")));
  EXPECT_FALSE(Exists(old));
  EXPECT_TRUE(Exists(other));
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(Exists(outside));
  EXPECT_TRUE(Exists(QFileInfo(outside).path() + QStringLiteral("/.lock")));
}

}  // namespace
}  // namespace halcyra
