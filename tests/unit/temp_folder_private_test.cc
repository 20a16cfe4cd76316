#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <optional>

#include "support/temp_dir.h"
#include "sys/runtime_error.h"
#include "sys/temp_folder.h"

namespace halcyra {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = QByteArray(old);
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, QFile::encodeName(*value).constData(), 1);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->constData(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

mode_t ModeOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st.st_mode;
}

class TempFolderTest : public ::testing::Test {
 protected:
  TempFolderTest() : tmpdir_env_("TMPDIR", &system_temp_path) {}
  QString Fallback() const {
    return QDir(system.path()).filePath(QStringLiteral("halcyra-") + QString::number(::getuid()));
  }
  test::TempDir system;
  QString system_temp_path = system.path();
  ScopedEnv tmpdir_env_;
  test::TempDir mine;
};

TEST_F(TempFolderTest, PrivateFolderInTempIsUsed) {
  ASSERT_EQ(::chmod(QFile::encodeName(mine.path()).constData(), 0700), 0);
  const QString value = mine.path() + QStringLiteral("/");
  ScopedEnv temp("TEMP", &value);
  EXPECT_EQ(TempFolder(), QDir::cleanPath(mine.path()));
}

TEST_F(TempFolderTest, UnsetOrEmptyTempFallsBackToAPrivateFolderOfTheUser) {
  const QString empty;
  for (const QString* value : {static_cast<const QString*>(nullptr), &empty}) {
    ScopedEnv temp("TEMP", value);
    EXPECT_EQ(TempFolder(), Fallback());
    EXPECT_TRUE(S_ISDIR(ModeOf(Fallback())));
    EXPECT_EQ(ModeOf(Fallback()) & 0777, 0700u);
  }
}

TEST_F(TempFolderTest, TempWritableByOthersIsNotUsed) {
  ASSERT_EQ(::chmod(QFile::encodeName(mine.path()).constData(), 0777), 0);
  const QString value = mine.path();
  ScopedEnv temp("TEMP", &value);
  EXPECT_EQ(TempFolder(), Fallback());
}

TEST_F(TempFolderTest, TempOfAnotherUserOrNotAFolderIsNotUsed) {
  QString other = QStringLiteral("/");
  if (::getuid() == 0) {
    other = mine.Mkdir(QStringLiteral("other"));
    ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0700), 0);
  }
  for (const QString& value : {other, mine.Write(QStringLiteral("file"))}) {
    ScopedEnv temp("TEMP", &value);
    EXPECT_EQ(TempFolder(), Fallback()) << value.toStdString();
  }
}

TEST_F(TempFolderTest, FallbackWithLooseModeIsTightened) {
  ASSERT_TRUE(QDir().mkpath(Fallback()));
  ASSERT_EQ(::chmod(QFile::encodeName(Fallback()).constData(), 0777), 0);
  ScopedEnv temp("TEMP", nullptr);
  EXPECT_EQ(TempFolder(), Fallback());
  EXPECT_EQ(ModeOf(Fallback()) & 0777, 0700u);
}

TEST_F(TempFolderTest, PlantedLinkOrForeignFallbackIsRefused) {
  const QString elsewhere = mine.Mkdir(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QFile::link(elsewhere, Fallback()));
  ScopedEnv temp("TEMP", nullptr);
  try {
    TempFolder();
    FAIL() << "a link was accepted";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), kPathFileAccessError);
  }
  if (::getuid() == 0) {
    ASSERT_TRUE(QFile::remove(Fallback()));
    ASSERT_TRUE(QDir().mkpath(Fallback()));
    ASSERT_EQ(::chown(QFile::encodeName(Fallback()).constData(), 65534, 65534), 0);
    EXPECT_THROW(TempFolder(), RuntimeError);
  }
}

TEST(TempFolderRuleTest, PrivateMeansOwnFolderWritableByNobodyElse) {
  struct stat st {};
  st.st_uid = 1000;
  st.st_mode = S_IFDIR | 0700;
  EXPECT_TRUE(IsPrivateFolder(st, 1000));
  EXPECT_FALSE(IsPrivateFolder(st, 1001));
  st.st_mode = S_IFDIR | 0755;
  EXPECT_TRUE(IsPrivateFolder(st, 1000));
  st.st_mode = S_IFDIR | 0770;
  EXPECT_FALSE(IsPrivateFolder(st, 1000));
  st.st_mode = S_IFDIR | 0702;
  EXPECT_FALSE(IsPrivateFolder(st, 1000));
  st.st_mode = S_IFREG | 0700;
  EXPECT_FALSE(IsPrivateFolder(st, 1000));
}

}  // namespace
}  // namespace halcyra
