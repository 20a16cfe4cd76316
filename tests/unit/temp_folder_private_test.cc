/*
 * Tests how TempFolder picks a folder for temporary files. A TEMP naming a directory the user owns
 * and nobody else can write is used as its cleaned path. Otherwise the fallback is halcyra-<uid>
 * under TMPDIR, created or tightened to mode 0700. If that name is a link or another user's
 * folder, or TMPDIR is mounted noexec, XDG_RUNTIME_DIR/halcyra and then HOME/.cache/halcyra/tmp
 * are tried. With none usable, TempFolder throws kPathFileAccessError.
 */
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
#include "sys/temp_folder_posix.h"
#include "unit/scoped_tmpfs.h"

namespace halcyra {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // A null value unsets the variable and any other value sets it. The old value is read first so
  // the destructor can put it back, or unset the variable if it had none.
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

// lstat makes a symbolic link report its own mode rather than its target's. A failed call is
// recorded as a test failure and returns a zeroed mode.
mode_t ModeOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st.st_mode;
}

class TempFolderTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so system exists and system_temp_path holds its path
  // before TMPDIR is set to it; mine is created afterwards.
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
  // The trailing slash checks that the result is the cleaned path, not the variable's text as
  // given.
  const QString value = mine.path() + QStringLiteral("/");
  ScopedEnv temp("TEMP", &value);
  EXPECT_EQ(TempFolder(), QDir::cleanPath(mine.path()));
}

TEST_F(TempFolderTest, UnsetOrEmptyTempFallsBackToAPrivateFolderOfTheUser) {
  const QString empty;
  // A missing TEMP and an empty one must both lead to the fallback, created as a directory with
  // mode 0700.
  for (const QString* value : {static_cast<const QString*>(nullptr), &empty}) {
    ScopedEnv temp("TEMP", value);
    EXPECT_EQ(TempFolder(), Fallback());
    EXPECT_TRUE(S_ISDIR(ModeOf(Fallback())));
    EXPECT_EQ(ModeOf(Fallback()) & 0777, 0700u);
  }
}

TEST_F(TempFolderTest, TempWritableByOthersIsNotUsed) {
  // Mode 0777 lets others write, which rejects the folder even though the user owns it.
  ASSERT_EQ(::chmod(QFile::encodeName(mine.path()).constData(), 0777), 0);
  const QString value = mine.path();
  ScopedEnv temp("TEMP", &value);
  EXPECT_EQ(TempFolder(), Fallback());
}

TEST_F(TempFolderTest, TempOfAnotherUserOrNotAFolderIsNotUsed) {
  // For a non-root user, / stands for a folder the user does not own; under root a new folder is
  // handed to uid 65534 instead. A regular file is tried as well.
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
  // A leftover fallback with mode 0777 is reused but set back to 0700.
  ASSERT_EQ(::chmod(QFile::encodeName(Fallback()).constData(), 0777), 0);
  ScopedEnv temp("TEMP", nullptr);
  EXPECT_EQ(TempFolder(), Fallback());
  EXPECT_EQ(ModeOf(Fallback()) & 0777, 0700u);
}

// Another local user who made the fallback's name first (a folder of theirs, or a link) does
// not stop the conversions: the user's own runtime folder, or the cache in home, serves instead.
TEST_F(TempFolderTest, FallbackTakenByAnotherUserGivesWayToTheUsersOwnFolders) {
  const QString runtime = mine.Mkdir(QStringLiteral("run"));
  const QString home = mine.File(QStringLiteral("home"));
  ScopedEnv runtime_env("XDG_RUNTIME_DIR", &runtime);
  ScopedEnv home_env("HOME", &home);
  ScopedEnv temp("TEMP", nullptr);
  const QString elsewhere = mine.Mkdir(QStringLiteral("elsewhere"));
  // The fallback's name is taken by a symbolic link, so it is not the user's own directory.
  ASSERT_TRUE(QFile::link(elsewhere, Fallback()));
  EXPECT_EQ(TempFolder(), runtime + QStringLiteral("/halcyra"));
  EXPECT_EQ(ModeOf(runtime + QStringLiteral("/halcyra")) & 0777, 0700u);
  {
    ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(TempFolder(), home + QStringLiteral("/.cache/halcyra/tmp"));
  }
  {
    // Nowhere of the user's own: refused.
    ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr);
    const QString relative = QStringLiteral("relative");
    // A relative HOME is refused, so with no runtime folder nothing is left to try.
    ScopedEnv no_home("HOME", &relative);
    try {
      TempFolder();
      FAIL() << "a link was accepted";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), kPathFileAccessError);
    }
  }
  // The link is neither followed nor replaced: its target stays empty and the link remains.
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
  EXPECT_TRUE(QFileInfo(Fallback()).isSymLink());
  // Only root can give the fallback to another owner; TempFolder must then pass it over without
  // touching it.
  if (::getuid() == 0) {
    ASSERT_TRUE(QFile::remove(Fallback()));
    ASSERT_TRUE(QDir().mkpath(Fallback()));
    ASSERT_EQ(::chown(QFile::encodeName(Fallback()).constData(), 65534, 65534), 0);
    EXPECT_EQ(TempFolder(), runtime + QStringLiteral("/halcyra"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(Fallback()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);  // the other user's folder is left as it was
  }
}

// The folder must be a directory owned by the given uid with no group or other write bit: 0755
// passes, while 0770, 0702, a regular file or another uid fail.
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

// The system's temporary folder on a tmpfs mounted noexec, as hardened systems have it; HOME
// and XDG_RUNTIME_DIR point at folders of the test.
class NoExecTempTest : public ::testing::Test {
 protected:
  // Skips when the tmpfs could not be mounted or when the test's own folders cannot run programs
  // either; otherwise the system folder must really be noexec.
  void SetUp() override {
    if (!noexec_.mounted()) GTEST_SKIP() << noexec_.skip_reason();
    if (!MayRunPrograms(places_.path())) GTEST_SKIP() << "the test's own folder is noexec too";
    ASSERT_FALSE(MayRunPrograms(system_.path()));
  }
  QString Runtime() const { return places_.File(QStringLiteral("run/user")); }
  QString Home() const { return places_.File(QStringLiteral("home")); }
  QString HomeFolder() const { return Home() + QStringLiteral("/.cache/halcyra/tmp"); }

  test::TempDir system_;
  // Declared after system_, the mount covers a folder that already exists and is unmounted before
  // system_ is removed.
  test::ScopedTmpfs noexec_{system_.path(), "size=1m", MS_NOEXEC};
  test::TempDir places_;  // made before TMPDIR points at the noexec mount
  QString system_path_ = system_.path();
  ScopedEnv tmpdir_{"TMPDIR", &system_path_};
  ScopedEnv temp_{"TEMP", nullptr};
  QString runtime_ = Runtime();
  QString home_ = Home();
  ScopedEnv runtime_env_{"XDG_RUNTIME_DIR", &runtime_};
  ScopedEnv home_env_{"HOME", &home_};
};

TEST_F(NoExecTempTest, RuntimeFolderIsUsedAndMadePrivate) {
  const QString expected = Runtime() + QStringLiteral("/halcyra");
  EXPECT_EQ(TempFolder(), expected);
  EXPECT_TRUE(S_ISDIR(ModeOf(expected)));
  EXPECT_EQ(ModeOf(expected) & 0777, 0700u);
  EXPECT_EQ(ModeOf(Runtime()) & 0777, 0700u);  // made by us, so private too
  // A private $TEMP on the noexec file system is passed over as well.
  const QString temp = QDir(system_.path()).filePath(QStringLiteral("mine"));
  ASSERT_TRUE(QDir().mkpath(temp));
  ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0700), 0);
  ScopedEnv temp_env("TEMP", &temp);
  EXPECT_EQ(TempFolder(), expected);
}

TEST_F(NoExecTempTest, WithoutARuntimeFolderTheCacheInHomeIsUsed) {
  ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(TempFolder(), HomeFolder());
  // Every level TempFolder creates under HOME, HOME itself included, gets mode 0700.
  for (const QString& made : {Home(), Home() + QStringLiteral("/.cache"),
                              Home() + QStringLiteral("/.cache/halcyra"), HomeFolder()}) {
    EXPECT_EQ(ModeOf(made) & 0777, 0700u) << made.toStdString();
  }
}

TEST_F(NoExecTempTest, RuntimeFolderThatIsALinkOrNoexecIsPassedOver) {
  // A link planted under the runtime folder's name is not followed.
  const QString elsewhere = places_.Mkdir(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(Runtime()));
  ASSERT_TRUE(QFile::link(elsewhere, Runtime() + QStringLiteral("/halcyra")));
  // TempFolder leaves the link alone, goes on to the cache under HOME, and writes nothing into the
  // link's target.
  EXPECT_EQ(TempFolder(), HomeFolder());
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
  // A runtime folder on the noexec file system will not do either.
  const QString noexec_runtime = QDir(system_.path()).filePath(QStringLiteral("run"));
  ScopedEnv runtime("XDG_RUNTIME_DIR", &noexec_runtime);
  EXPECT_EQ(TempFolder(), HomeFolder());
}

TEST_F(NoExecTempTest, NoRunnablePlaceIsAnAccessError) {
  // With no runtime folder and HOME inside the noexec mount, no candidate can run programs, and
  // the error text says so.
  const QString noexec_home = QDir(system_.path()).filePath(QStringLiteral("home"));
  ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv home("HOME", &noexec_home);
  try {
    const QString folder = TempFolder();
    FAIL() << "a noexec folder was accepted: " << folder.toStdString();
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), kPathFileAccessError);
    EXPECT_TRUE(error.description().contains(QStringLiteral("does not allow programs to run")));
  }
}

}  // namespace
}  // namespace halcyra
