// The output folder a first run proposes: the desktop where it exists, else the pictures
// folder, else home; with the user's folders taken from HOME as on a real system.
#include <gtest/gtest.h>

#include <QDir>

#include "support/form_fixture.h"

namespace halcyra::test {
namespace {

// Points HOME at another folder for one test.
class ScopedHome {
 public:
  explicit ScopedHome(const QString& path) : old_(qgetenv("HOME")) {
    qputenv("HOME", QFile::encodeName(path));
  }
  ~ScopedHome() { qputenv("HOME", old_); }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  QByteArray old_;
};

struct FolderCase {
  bool desktop, pictures;
  const char* expected;  // below the user's home; "" is home itself
};

class FirstRunFolderTest : public FormFixture, public ::testing::WithParamInterface<FolderCase> {
 protected:
  // The start-up with no desktop folder injected, so the window asks the system.
  Form1& LoadFromHome() {
    settings = std::make_unique<SettingsStore>(settings_file);
    form = std::make_unique<Form1>(Form1Services{&prompts, &shell, settings.get(), app_dir, {}});
    form->EndProgram = [] {};
    WireForm1(*form);
    form->VisitWebSiteAtRandom = [] {};
    form->Form_Load();
    return *form;
  }
  QString user_home = home.filePath(QStringLiteral("user"));
};

TEST_P(FirstRunFolderTest, ProposesAFolderThatExists) {
  const FolderCase& c = GetParam();
  ASSERT_TRUE(QDir().mkpath(user_home));
  for (const auto& [wanted, name] : {std::pair{c.desktop, "/Desktop"}, {c.pictures, "/Pictures"}}) {
    if (wanted) {
      ASSERT_TRUE(QDir().mkpath(user_home + name));
    }
  }
  const ScopedHome scoped(user_home);
  const QString expected = user_home + QLatin1Char('/') + QString::fromUtf8(c.expected);

  Form1& f = LoadFromHome();
  EXPECT_EQ(f.Text1->text(), expected);
  EXPECT_EQ(Stored("Text1"), expected);
  EXPECT_TRUE(prompts.records.empty());

  // Once stored, the choice stands, whether or not it exists.
  Store("Text1", QStringLiteral("/chosen/by/user/"));
  EXPECT_EQ(LoadFromHome().Text1->text(), QStringLiteral("/chosen/by/user/"));
}

INSTANTIATE_TEST_SUITE_P(Folders, FirstRunFolderTest,
                         ::testing::Values(FolderCase{true, true, "Desktop/"},
                                           FolderCase{true, false, "Desktop/"},
                                           FolderCase{false, true, "Pictures/"},
                                           FolderCase{false, false, ""}));

}  // namespace
}  // namespace halcyra::test
