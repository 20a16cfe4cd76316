// The file services the job relies on, checked by the bytes they leave on disk: what a move may
// not replace keeps its bytes, and a failure leaves no partial or temporary file behind.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <aclapi.h>
// The program's own GetFileAttributes, not the system's macro.
#undef GetFileAttributes
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "neighbour_file/hidden_neighbour.h"
#include "neighbour_file/platform_file.h"
#include "sys/file_attributes.h"
#include "sys/file_calls.h"
#include "sys/file_identity.h"
#include "sys/file_listing.h"
#include "sys/input_file.h"
#include "sys/job_folder.h"
#include "sys/output_file.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

// Holds accented Latin letters, Japanese characters and a space, so tests using it check that such
// names pass through each call unchanged.
const QString kUnicodeName = QStringLiteral("Ünïcödé 日本.tif");

// Each test runs in its own fresh temporary folder, removed with the fixture, so every listing
// starts empty.
class PlatformFiles : public ::testing::Test {
 protected:
  // A folder that could not be made stops the test before any file call runs.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString At(const QString& name) const { return dir_.filePath(name); }

  // ASSERT failures here return from this helper only, not from the calling test, which then goes
  // on with its checks.
  void Write(const QString& name, const QByteArray& bytes) const {
    QFile file(At(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  QByteArray Read(const QString& name) const {
    QFile file(At(name));
    // A missing file reads as "<missing>", which matches no content a test expects, so it cannot
    // pass as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  // Everything in the folder, sorted, hidden entries included.
  QStringList Entries(const QString& name = {}) const {
    // Hidden and system entries are included so that a hidden temporary left behind makes the
    // comparison fail; sorting makes the listing's order irrelevant.
    QStringList entries =
        QDir(name.isEmpty() ? dir_.path() : At(name))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
  }

  // The folder's name contains a space, so every path the tests build has one too.
  QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/platform files XXXXXX")};
};

TEST_F(PlatformFiles, MovesReplaceOnlyWhenAskedAndMoveEveryByte) {
  const QString target = QStringLiteral("Ünïcödé 日本.jpg");
  Write(QStringLiteral("page.jpg"), "new page");
  Write(target, "the user's own file");

  // The target exists, so the free move must report false and leave both files as they were.
  EXPECT_FALSE(MoveIfFree(At(QStringLiteral("page.jpg")), At(target)));
  EXPECT_EQ(Read(target), "the user's own file");
  EXPECT_EQ(Read(QStringLiteral("page.jpg")), "new page");

  MoveReplacing(At(QStringLiteral("page.jpg")), At(target));
  EXPECT_EQ(Read(target), "new page");

  Write(QStringLiteral("second.jpg"), "second page");
  EXPECT_TRUE(MoveIfFree(At(QStringLiteral("second.jpg")), At(QStringLiteral("free.jpg"))));
  EXPECT_EQ(Read(QStringLiteral("free.jpg")), "second page");

  // The listing below still holds free.jpg, so this call copies into the target rather than moving
  // its source.
  ReplaceFileAtomically(At(QStringLiteral("free.jpg")), At(target));
  EXPECT_EQ(Read(target), "second page");
  // Only these two names remain: no page.jpg after the move and no temporary from the copy.
  EXPECT_EQ(Entries(), (QStringList{QStringLiteral("free.jpg"), target}));
}

TEST_F(PlatformFiles, AFailedMoveOrCopyNamesItsCauseAndChangesNothing) {
  Write(QStringLiteral("page.jpg"), "new page");
  Write(QStringLiteral("kept.jpg"), "the user's own file");
  const QString missing = At(QStringLiteral("gone.jpg"));
  const QString no_folder = At(QStringLiteral("no folder/page.jpg"));
  // Each call must throw RuntimeError with the number beside it; a MoveIfFree that returned false
  // instead would reach ADD_FAILURE, since its result is dropped.
  const struct {
    const char* what;
    std::function<void()> call;
    int number;
  } cases[] = {
      {"replacing move of a missing file",
       [&] { MoveReplacing(missing, At(QStringLiteral("kept.jpg"))); }, 53},
      {"free move of a missing file", [&] { MoveIfFree(missing, At(QStringLiteral("x.jpg"))); },
       53},
      {"copy of a missing file",
       [&] { ReplaceFileAtomically(missing, At(QStringLiteral("kept.jpg"))); }, 53},
      {"copy into a missing folder",
       [&] { ReplaceFileAtomically(At(QStringLiteral("page.jpg")), no_folder); }, 76},
      {"replacing move into a missing folder",
       [&] { MoveReplacing(At(QStringLiteral("page.jpg")), no_folder); }, 76},
      {"free move into a missing folder",
       [&] { MoveIfFree(At(QStringLiteral("page.jpg")), no_folder); }, 76},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no error raised";
    } catch (const RuntimeError& error) {
      // The description is printed only when the number differs, to show which cause was reported.
      EXPECT_EQ(error.number(), c.number) << error.description().toStdString();
    }
    EXPECT_EQ(Read(QStringLiteral("kept.jpg")), "the user's own file");
    EXPECT_EQ(Read(QStringLiteral("page.jpg")), "new page");
    // The listing shows that no temporary was left and that the missing folder was not created.
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("kept.jpg"), QStringLiteral("page.jpg")}));
  }
}

TEST_F(PlatformFiles, IdentityFollowsTheFileNotItsName) {
  Write(kUnicodeName, "page");
  Write(QStringLiteral("other.tif"), "page");
  // LinkOrCopy onto a new name here, and onto an existing file below, must leave the source's
  // bytes at the target.
  LinkOrCopy(At(kUnicodeName), At(QStringLiteral("staged.tif")));
  EXPECT_EQ(Read(QStringLiteral("staged.tif")), "page");
  Write(QStringLiteral("old.tif"), "an older page");
  LinkOrCopy(At(kUnicodeName), At(QStringLiteral("old.tif")));
  EXPECT_EQ(Read(QStringLiteral("old.tif")), "page");

  const auto own = IdentityOf(At(kUnicodeName));
  ASSERT_TRUE(own.has_value());
  // A path through "/./" or with native separators names the same file, so its identity must
  // match; equal content in another file must not.
  EXPECT_EQ(IdentityOf(dir_.path() + QStringLiteral("/./") + kUnicodeName), own);
  EXPECT_EQ(IdentityOf(QDir::toNativeSeparators(At(kUnicodeName))), own);
  EXPECT_NE(IdentityOf(At(QStringLiteral("other.tif"))), own);
  EXPECT_EQ(EntryIdentityOf(At(kUnicodeName)), own);
  // A missing file has no identity rather than causing a throw.
  EXPECT_EQ(IdentityOf(At(QStringLiteral("gone.tif"))), std::nullopt);
}

TEST_F(PlatformFiles, StagedInputsKeepTheirBytesAndShowAChange) {
  Write(kUnicodeName, "three pages");
  const QString staged = At(QStringLiteral("job/input.tif"));
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("job")));
  const FileVersion version = StageInput(At(kUnicodeName), staged);
  EXPECT_EQ(Read(QStringLiteral("job/input.tif")), "three pages");
  // 11 is the length of "three pages": 5 + 1 + 5 bytes.
  EXPECT_EQ(version.size, 11);
  ASSERT_TRUE(VersionOf(At(kUnicodeName)).has_value());
  // Right after staging, the original may differ from the returned version only in its change
  // time.
  EXPECT_TRUE(VersionOf(At(kUnicodeName))->SameButChangeTime(version));

  // The user saves the file again while it waits in the list.
  QFile file(At(kUnicodeName));
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write(" and a fourth");
  file.close();
  // Appending 13 bytes must make the version read now differ from the staged one.
  EXPECT_NE(VersionOf(At(kUnicodeName)), version);

  // A folder or a missing file is refused, and nothing is left where it was to go.
  EXPECT_TRUE(RefusedAsInput(At(QStringLiteral("job"))));
  EXPECT_FALSE(RefusedAsInput(At(kUnicodeName)));
  // A missing file is not refused here; its absence shows instead as VersionOf giving nullopt.
  EXPECT_FALSE(RefusedAsInput(At(QStringLiteral("gone.tif"))));
  EXPECT_EQ(VersionOf(At(QStringLiteral("gone.tif"))), std::nullopt);
  for (const QString& source : {At(QStringLiteral("job")), At(QStringLiteral("gone.tif"))}) {
    SCOPED_TRACE(source.toStdString());
    EXPECT_THROW(StageInput(source, At(QStringLiteral("job/second.tif"))), RuntimeError);
    // The job folder still holds only the first input: no second.tif and no temporary.
    EXPECT_EQ(Entries(QStringLiteral("job")), QStringList{QStringLiteral("input.tif")});
  }
}

TEST_F(PlatformFiles, ListingsGiveNamesAsTheFolderSpellsThem) {
  for (const QString& name : {QStringLiteral("Scan.TIF"), kUnicodeName, QStringLiteral("scan.tiff"),
                              QStringLiteral("notes.txt")}) {
    Write(name, "x");
  }
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("sub.tif")));

  // The pattern matches regardless of case and also takes scan.tiff, but neither the folder
  // sub.tif nor notes.txt.
  QStringList names = ListMatchingNames(dir_.path(), QStringLiteral("*.tif"));
  names.sort();
  // Sorted by code point, upper-case S comes before lower-case s, and both before Ü.
  EXPECT_EQ(names,
            (QStringList{QStringLiteral("Scan.TIF"), QStringLiteral("scan.tiff"), kUnicodeName}));
  EXPECT_EQ(ListSubFolderNames(dir_.path()), QStringList{QStringLiteral("sub.tif")});
  EXPECT_TRUE(FolderListsName(dir_.path(), QStringLiteral("Scan.TIF")));
  // FolderListsName compares the spelling exactly, so a name differing only in case is not listed
  // even where the file system would open it.
  EXPECT_FALSE(FolderListsName(dir_.path(), QStringLiteral("SCAN.TIF")));
  EXPECT_TRUE(FolderListsName(dir_.path(), kUnicodeName));
  EXPECT_THROW(ListMatchingNames(At(QStringLiteral("gone")), QStringLiteral("*.tif")),
               RuntimeError);

  const auto folder = GetFileAttributes(At(QStringLiteral("sub.tif")));
  const auto file = GetFileAttributes(At(kUnicodeName));
  ASSERT_TRUE(folder.has_value() && file.has_value());
  EXPECT_TRUE(*folder & kDirectory);
  // A plain new file carries none of the directory, reparse point or read-only flags.
  EXPECT_FALSE(*file & (kDirectory | kReparsePoint | kReadOnly));
  // A missing path gives no attributes rather than causing a throw.
  EXPECT_EQ(GetFileAttributes(At(QStringLiteral("gone"))), std::nullopt);
}

TEST_F(PlatformFiles, FileCallsRefuseWhatWouldLoseAFile) {
  EXPECT_TRUE(MakePrivateFolder(At(QStringLiteral("work"))));
  // Making a folder that already exists reports false.
  EXPECT_FALSE(MakePrivateFolder(At(QStringLiteral("work"))));
  const QString page = At(QStringLiteral("work/page.jpg"));
  WriteWholeFile("first", page, true);
  // With the last argument true an existing file is refused by a throw and keeps its bytes; with
  // false it is overwritten.
  EXPECT_THROW(WriteWholeFile("second", page, true), RuntimeError);
  EXPECT_EQ(Read(QStringLiteral("work/page.jpg")), "first");
  WriteWholeFile("third", page, false);
  EXPECT_EQ(Read(QStringLiteral("work/page.jpg")), "third");
  EXPECT_TRUE(IsRegularEntry(page));
  EXPECT_FALSE(IsRegularEntry(At(QStringLiteral("work"))));

  // A folder that still holds a file is left in place, with no error.
  RemoveEmptyFolder(At(QStringLiteral("work")));
  EXPECT_EQ(Entries(QStringLiteral("work")), QStringList{QStringLiteral("page.jpg")});
  // Removing a missing file is silent.
  RemoveFileIfThere(At(QStringLiteral("work/gone.jpg")));
  RemoveFileIfThere(page);
  RemoveEmptyFolder(At(QStringLiteral("work")));
  EXPECT_EQ(Entries(), QStringList());
}

// What the job and the tools deliver is an ordinary file, whatever its temporary was: a user
// sees it in the folder (a hidden one would look like no result at all on Windows).
TEST_F(PlatformFiles, DeliveredFilesCarryTheAttributesOfANewFile) {
  {
    // Made through HiddenNeighbour and renamed onto tool.jpg inside a block, so the object is gone
    // before the attributes are checked.
    neighbour_file::HiddenNeighbour temporary(Native(At(QStringLiteral("tool.jpg"))).toStdString());
    const int fd = temporary.Make();
    ASSERT_GE(fd, 0);
    neighbour_file::CloseFile(fd);
    ASSERT_TRUE(temporary.Rename());
  }
  Write(QStringLiteral("page.jpg"), "page");
  Write(QStringLiteral("second.jpg"), "second");
  ReplaceFileAtomically(At(QStringLiteral("page.jpg")), At(QStringLiteral("copied.jpg")));
  MoveReplacing(At(QStringLiteral("page.jpg")), At(QStringLiteral("moved.jpg")));
  ASSERT_TRUE(MoveIfFree(At(QStringLiteral("second.jpg")), At(QStringLiteral("free.jpg"))));
  for (const QString& name : {QStringLiteral("tool.jpg"), QStringLiteral("copied.jpg"),
                              QStringLiteral("moved.jpg"), QStringLiteral("free.jpg")}) {
    SCOPED_TRACE(name.toStdString());
    // Exactly kArchive: any extra flag, hidden among them, fails the check.
    EXPECT_EQ(GetFileAttributes(At(name)), std::optional<int>(kArchive));
  }
}

// Names are the names given: one ending in a space or a dot is that file and not its twin
// without, a device's name is a file's, and a path may be longer than 260 characters.
TEST_F(PlatformFiles, NamesAreTakenLiterally) {
  // The last case's path adds 120 + 1 + 120 + 1 + 60 + 4 = 306 characters beneath the temporary
  // folder, past 260 however short that folder's own path is.
  const QString deep =
      At(QString(120, QLatin1Char('d')) + QLatin1Char('/') + QString(120, QLatin1Char('e')));
  ASSERT_TRUE(MakePrivateFolder(At(QString(120, QLatin1Char('d')))));
  ASSERT_TRUE(MakePrivateFolder(deep));
  const struct {
    QString name, twin;
  } cases[] = {
      {At(QStringLiteral("a.tif ")), At(QStringLiteral("a.tif"))},
      {At(QStringLiteral("b.tif.")), At(QStringLiteral("b.tif"))},
      {At(QStringLiteral("CON.tif")), At(QStringLiteral("con2.tif"))},
      {deep + QStringLiteral("/") + QString(60, QLatin1Char('f')) + QStringLiteral(".tif"),
       deep + QStringLiteral("/twin.tif")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // Both writes refuse an existing file, so if the given name reached its twin, the second write
    // would throw.
    WriteWholeFile("the twin", c.twin, true);
    WriteWholeFile("the name given", c.name, true);
    EXPECT_TRUE(PathLeadsSomewhere(c.name));
    EXPECT_NE(IdentityOf(c.name), IdentityOf(c.twin));
    StageInput(c.name, At(QStringLiteral("staged.tif")));
    EXPECT_EQ(Read(QStringLiteral("staged.tif")), "the name given");
    StageInput(c.twin, At(QStringLiteral("twin.tif")));
    EXPECT_EQ(Read(QStringLiteral("twin.tif")), "the twin");
    // Removing both also frees their names for the next case, since the writes above refuse
    // existing files.
    for (const QString& path : {c.name, c.twin}) {
      RemoveFileIfThere(path);
      EXPECT_FALSE(PathLeadsSomewhere(path));
    }
  }
  // Outputs too: a JPEG delivered to "scan.jpg " is not "scan.jpg".
  Write(QStringLiteral("scan.jpg"), "the user's own file");
  Write(QStringLiteral("page.jpg"), "page");
  // The move must succeed although scan.jpg exists, which holds only if the trailing space stays
  // in the name.
  ASSERT_TRUE(MoveIfFree(At(QStringLiteral("page.jpg")), At(QStringLiteral("scan.jpg "))));
  ReplaceFileAtomically(At(QStringLiteral("scan.jpg ")), At(QStringLiteral("scan.jpg.")));
  // The user's scan.jpg keeps its bytes after both deliveries.
  EXPECT_EQ(Read(QStringLiteral("scan.jpg")), "the user's own file");
  for (const QString& name : {QStringLiteral("scan.jpg "), QStringLiteral("scan.jpg.")}) {
    StageInput(At(name), At(QStringLiteral("back.jpg")));
    EXPECT_EQ(Read(QStringLiteral("back.jpg")), "page");
  }
}

// While a tool reads a staged input (a second name of the user's file), the user may still
// save over the original, rename it or delete it.
TEST_F(PlatformFiles, AnOriginalStaysFreeWhileItIsRead) {
  Write(kUnicodeName, "page");
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("job")));
  StageInput(At(kUnicodeName), At(QStringLiteral("job/input.tif")));
  // The staged name is held open across the save, rename and removal below; any of them failing
  // stops or fails the test.
  const int fd =
      neighbour_file::OpenForReading(Native(At(QStringLiteral("job/input.tif"))).constData());
  ASSERT_GE(fd, 0);
  Write(kUnicodeName, "saved again");
  MoveReplacing(At(kUnicodeName), At(QStringLiteral("renamed.tif")));
  RemoveFileIfThere(At(QStringLiteral("renamed.tif")));
  neighbour_file::CloseFile(fd);
  // Only the job folder is left, so the original was saved over, renamed and deleted while open
  // under its second name.
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("job")});
}

// A folder in TEMP with the job folders' name and mark is removed only when it is left by a
// job of this user; a link inside goes as a link, and what it leads to stays.
TEST_F(PlatformFiles, CleanUpNeverFollowsALinkInsideAStaleFolder) {
  // A folder with the job folders' prefix and a lock file holding the mark, which cleanup is to
  // treat as stale.
  const QString stale = QLatin1String(kJobFolderPrefix) + QStringLiteral("Zz98yx");
  ASSERT_TRUE(QDir(dir_.path()).mkpath(stale));
  Write(stale + QLatin1Char('/') + QLatin1String(kJobLockName), kJobLockMark);
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("user's folder")));
  Write(QStringLiteral("user's folder/kept.tif"), "the user's own file");
  std::error_code error;
  std::filesystem::create_directory_symlink(FsPath(At(QStringLiteral("user's folder"))),
                                            FsPath(At(stale + QStringLiteral("/link"))), error);
  // Where the system refuses to make the link, the test is skipped, since there is then nothing to
  // check.
  if (error) GTEST_SKIP() << "no folder link can be made here: " << error.message();
  RemoveStaleJobFolders(dir_.path());
  // The stale folder is gone with its link, while the linked folder and its file stay.
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("user's folder")});
  EXPECT_EQ(Read(QStringLiteral("user's folder/kept.tif")), "the user's own file");
}

// A path given is made absolute as the system would, "." and ".." resolved, the names otherwise
// kept: a trailing space or dot is part of the name.
TEST_F(PlatformFiles, PathsGivenAreMadeAbsoluteAsTheSystemDoes) {
  const QString current = QDir::toNativeSeparators(QDir::currentPath());
  const QString sep = QDir::separator();
  // A separator is added unless the current folder already ends in one, as a root does.
  const QString here = current.endsWith(sep) ? current : current + sep;
  EXPECT_EQ(AbsolutePath(QStringLiteral("scan.tif ")), here + QStringLiteral("scan.tif "));
  // "." and ".." are resolved, and the trailing dot of the last name is kept.
  EXPECT_EQ(AbsolutePath(QStringLiteral("a/./b/../scan.tif.")),
            here + QStringLiteral("a") + sep + QStringLiteral("scan.tif."));
#ifdef _WIN32
  const QString drive = current.left(2);
  // A rooted path without a drive takes the drive of the current folder, whichever slash it uses.
  EXPECT_EQ(AbsolutePath(QStringLiteral("\\scans\\out")), drive + QStringLiteral("\\scans\\out"));
  EXPECT_EQ(AbsolutePath(QStringLiteral("/scans/out")), drive + QStringLiteral("\\scans\\out"));
  EXPECT_EQ(AbsolutePath(QStringLiteral("C:/scans/../out ")), QStringLiteral("C:\\out "));
  // A drive followed by a relative name resolves against the current folder of that drive, here
  // the current one.
  EXPECT_EQ(AbsolutePath(drive + QStringLiteral("rel")), here + QStringLiteral("rel"));
  EXPECT_EQ(AbsolutePath(QStringLiteral("\\\\server\\share\\a\\..\\b")),
            QStringLiteral("\\\\server\\share\\b"));
  EXPECT_EQ(AbsolutePath(QStringLiteral("\\\\?\\C:\\x\\..\\y")),
            QStringLiteral("\\\\?\\C:\\x\\..\\y"));
  // Shown the Windows way, whatever form Qt gave.
  EXPECT_EQ(DisplayPath(QStringLiteral("C:/scans/out")), QStringLiteral("C:\\scans\\out"));
#else
  EXPECT_EQ(AbsolutePath(QStringLiteral("/scans/out")), QStringLiteral("/scans/out"));
#endif
}

#ifdef _WIN32
// A job's folder is the user's alone from its first moment, whoever else may use TEMP: owned by
// the user, and no entry of its access list lets anyone else in (the system aside; wine keeps
// only what the folder's mode can say, which is the user and the system).
TEST_F(PlatformFiles, AJobFolderIsTheUsersAlone) {
  JobFolder job(dir_.path());
  HANDLE token = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  // Room for the TOKEN_USER structure and the largest SID it can point to, which
  // GetTokenInformation stores in the same buffer.
  BYTE user_buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
  DWORD size = 0;
  ASSERT_TRUE(::GetTokenInformation(token, TokenUser, user_buffer, sizeof user_buffer, &size));
  ::CloseHandle(token);
  const PSID user = reinterpret_cast<TOKEN_USER*>(user_buffer)->User.Sid;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(::GetNamedSecurityInfoW(job.path().toStdWString().c_str(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                    nullptr, &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The folder's owner must be the process's user.
  EXPECT_TRUE(::EqualSid(owner, user));
  ASSERT_NE(dacl, nullptr);
  bool user_may = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    ASSERT_TRUE(::GetAce(dacl, i, &entry));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    // Only entries that allow access are checked; entries of any other kind are passed over.
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (::EqualSid(sid, user)) {
      user_may = true;
    } else {
      // Any allowing entry for another account must be the local system's.
      EXPECT_TRUE(::IsWellKnownSid(sid, WinLocalSystemSid)) << "an entry for someone else";
    }
  }
  // The user must also have an allowing entry, or an empty access list would pass the loop.
  EXPECT_TRUE(user_may);
  ::LocalFree(descriptor);
}
#endif

TEST_F(PlatformFiles, OnlyJobFoldersNoJobHoldsAreCleanedUp) {
  // Each folder gets a lock file with the given content and a page, so removing it means removing
  // a non-empty folder.
  const auto make_folder = [&](const QString& name, const QByteArray& lock) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(name));
    Write(name + QLatin1Char('/') + QLatin1String(kJobLockName), lock);
    Write(name + QStringLiteral("/page-1.tif"), "page");
  };
  make_folder(QLatin1String(kJobFolderPrefix) + QStringLiteral("Ab12cd"), kJobLockMark);
  // Same name form, but the lock file lacks the mark, so this folder must be kept.
  make_folder(QLatin1String(kJobFolderPrefix) + QStringLiteral("notes1"), "the user's notes");
  // Holds the mark, but its suffix has seven characters where the removed one has six, and it is
  // kept.
  make_folder(QLatin1String(kJobFolderPrefix) + QStringLiteral("longer1"), kJobLockMark);
  QString running;
  {
    JobFolder job(dir_.path());
    running = job.path();
    EXPECT_EQ(QFileInfo(running).dir(), QDir(dir_.path()));
    Write(QFileInfo(running).fileName() + QStringLiteral("/page-1.tif"), "page");
    // Cleanup runs while the job's own folder exists and holds a page; that folder must survive
    // it.
    RemoveStaleJobFolders(dir_.path());
    EXPECT_TRUE(QFileInfo::exists(running + QStringLiteral("/page-1.tif")));
    QStringList left = {QFileInfo(running).fileName(),
                        QLatin1String(kJobFolderPrefix) + QStringLiteral("longer1"),
                        QLatin1String(kJobFolderPrefix) + QStringLiteral("notes1")};
    left.sort();
    // Left are the running job's folder, longer1 and notes1; the marked Ab12cd folder is gone.
    EXPECT_EQ(Entries(), left);
  }
  // Once the JobFolder goes out of scope, its folder no longer exists.
  EXPECT_FALSE(QFileInfo::exists(running));
}

}  // namespace
}  // namespace halcyra
