// Output files on fault paths: a full disk, a folder the user may not write, a read-only file
// system. Whatever fails, the old target keeps its bytes and nothing else is left in its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "support/temp_dir.h"
#include "support/unprivileged_child.h"
#include "sys/output_file.h"
#include "sys/output_file_testing.h"
#include "sys/runtime_error.h"
#include "unit/scoped_tmpfs.h"

namespace halcyra {
namespace {

using Operation = std::function<void(const QString&, const QString&)>;

struct NamedOperation {
  const char* name;
  Operation run;
};

// Each fault test runs both ways of putting a file at a target in turn; tests where only some
// apply build their own array from these entries.
const NamedOperation kCopies[] = {{"ReplaceFileAtomically", ReplaceFileAtomically},
                                  {"MoveReplacing", MoveReplacing}};

// An open failure yields the marker "<unreadable>" rather than empty bytes, so a missing target
// never compares equal to an expected short or empty content.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every entry, hidden ones included.
QStringList Entries(const QString& folder) {
  // Hidden and system entries are listed so a leftover temporary file with a leading dot still
  // makes the listing differ; sorting by name keeps comparisons against QStringList literals
  // stable.
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Bytes that differ from one 64 KiB block to the next, so a misplaced block shows.
QByteArray Pattern(int size) {
  QByteArray bytes(size, '\0');
  // Byte 0 is 0, but byte 65536 (where i * 7 is a multiple of 256) is 1, so a block copied to the
  // wrong offset no longer matches.
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 65536) & 0xff);
  return bytes;
}

// Returns the RuntimeError the action threw, or nullopt if it returned normally; exceptions of
// other types are not caught and reach the test framework.
std::optional<RuntimeError> Failure(const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& error) {
    return error;
  }
  return std::nullopt;
}

dev_t Device(const QString& path) {
  struct stat st {};
  // A failed stat is recorded as a test failure naming the path; the zero-initialised struct then
  // gives device 0.
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st.st_dev;
}

// A folder on a file system other than that of `near`: /dev/shm, or a tmpfs mounted for the
// test. `path()` is empty, and `reason()` says why, when there is none.
class OtherFileSystemFolder {
 public:
  // A /dev/shm temporary folder is used only if its device differs from that of `near`; otherwise
  // a 4 MiB tmpfs is mounted on mount_point_, and if that fails too, path_ stays empty and reason_
  // explains both failures.
  explicit OtherFileSystemFolder(const QString& near) {
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir()) {
      shm_ = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/halcyra-test-XXXXXX"));
      if (shm_->isValid() && Device(shm_->path()) != Device(near)) {
        path_ = shm_->path();
        return;
      }
    }
    // Also reached when /dev/shm is on the same file system as `near`; shm_ then keeps its unused
    // folder until this object is destroyed.
    tmpfs_ = std::make_unique<test::ScopedTmpfs>(mount_point_.path(), "size=4m");
    if (tmpfs_->mounted()) {
      path_ = mount_point_.path();
    } else {
      reason_ = "/dev/shm is missing or on the same file system, and " + tmpfs_->skip_reason();
    }
  }
  const QString& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::unique_ptr<QTemporaryDir> shm_;
  test::TempDir mount_point_;
  // Members are destroyed in reverse order, so tmpfs_ goes before mount_point_, the folder it was
  // mounted on.
  std::unique_ptr<test::ScopedTmpfs> tmpfs_;
  QString path_;
  std::string reason_;
};

// Puts a write function in place for one test.
class ScopedWrite {
 public:
  // The constructor installs `write` and keeps the function it replaced, and the destructor puts
  // that back, so the hook is undone even when an ASSERT returns early.
  explicit ScopedWrite(OutputWriteFunction write) : old_(SetOutputWriteFunctionForTesting(write)) {}
  ~ScopedWrite() { SetOutputWriteFunctionForTesting(old_); }

 private:
  OutputWriteFunction old_;
};

// Counts calls into the hooked write functions below; each test sets it to 0 before installing a
// hook and reads it afterwards.
int g_writes = 0;

// Takes at most 1000 bytes per call, as a pipe or a network file system may.
ssize_t ShortWrite(int fd, const void* buffer, std::size_t count) {
  ++g_writes;
  // Returns what ::write reports for at most 1000 bytes, so the code under test must loop until
  // the whole buffer is written.
  return ::write(fd, buffer, count < 1000 ? count : 1000);
}

// The first write goes through; the disk is full at the second.
ssize_t FullAtSecondWrite(int fd, const void* buffer, std::size_t count) {
  // The first call writes fully, so a partial file already holds data when the second call fails
  // with ENOSPC.
  if (++g_writes == 1) return ::write(fd, buffer, count);
  errno = ENOSPC;
  return -1;
}

TEST(OutputFileDiskFull, SmallFileSystemKeepsTheOldTargetAndLeavesNothingElse) {
  test::TempDir dir;
  const QString small = dir.Mkdir(QStringLiteral("small"));
  // The 64 KiB tmpfs is smaller than the 256 KiB source, so the copy runs out of real space rather
  // than through a hooked write.
  test::ScopedTmpfs tmpfs(small, "size=64k");
  // Mounting may need privileges; without them the test is skipped with the helper's reason.
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.skip_reason();
  const QString target = QDir(small).filePath(QStringLiteral("page.jpg"));
  const QString big = dir.Write(QStringLiteral("big.jpg"), Pattern(256 * 1024));
  for (const NamedOperation& operation : kCopies) {
    SCOPED_TRACE(operation.name);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old page");
    old.close();

    const auto failure = Failure([&] { operation.run(big, target); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number(), 61);
    EXPECT_EQ(failure->description(), QStringLiteral("Disk full"));
    EXPECT_EQ(Bytes(target), QByteArray("old page"));
    EXPECT_EQ(Entries(small), QStringList{QStringLiteral("page.jpg")});
    // The source sits outside the tmpfs, so even the move has to copy it, and a failed copy must
    // leave the source whole.
    EXPECT_EQ(Bytes(big), Pattern(256 * 1024));
  }
  // The space the failed copies took is free again.
  const QString fits = dir.Write(QStringLiteral("fits.jpg"), Pattern(40 * 1024));
  // A 40 KiB file fits in the 64 KiB tmpfs only if both failed attempts released the space their
  // partial files took.
  ReplaceFileAtomically(fits, target);
  EXPECT_EQ(Bytes(target), Pattern(40 * 1024));
}

TEST(OutputFileDiskFull, WriteFailingForLackOfSpaceLeavesNoPartialFile) {
  test::TempDir dir;
  const QString source = dir.Write(QStringLiteral("in/new.jpg"), Pattern(200 * 1024));
  const QString out = dir.Mkdir(QStringLiteral("out"));
  const QString target = QDir(out).filePath(QStringLiteral("page.jpg"));
  const NamedOperation copies[] = {kCopies[0]};  // a move on one disk never writes
  for (const NamedOperation& operation : copies) {
    for (const bool old_target : {true, false}) {
      SCOPED_TRACE(testing::Message() << operation.name << (old_target ? " over" : " new"));
      QFile::remove(target);
      if (old_target) dir.Write(QStringLiteral("out/page.jpg"), "old page");
      g_writes = 0;
      // Declared inside the loop, so the hook is removed at the end of each pass, before the next
      // pass resets the target.
      ScopedWrite full(&FullAtSecondWrite);
      const auto failure = Failure([&] { operation.run(source, target); });
      ASSERT_TRUE(failure.has_value());
      // Exactly two calls: the failure at the second write ends the copy without any retry.
      EXPECT_EQ(g_writes, 2);
      EXPECT_EQ(failure->number(), 61);
      EXPECT_EQ(failure->description(), QStringLiteral("Disk full"));
      // For a new target the folder must be empty, which shows the partial file that took the
      // first write was removed as well.
      EXPECT_EQ(Entries(out), old_target ? QStringList{QStringLiteral("page.jpg")} : QStringList{});
      if (old_target) {
        EXPECT_EQ(Bytes(target), QByteArray("old page"));
      }
    }
  }
}

TEST(OutputFileWrites, ShortWritesGiveTheWholeFileWithTheOldPermissions) {
  test::TempDir dir;
  const QString source = dir.Write(QStringLiteral("new.jpg"), Pattern(150 * 1024 + 17));
  const QString target = dir.Write(QStringLiteral("out/page.jpg"), "old page");
  // Mode 0640 is set on the old target so that finding it on the new file shows the replacement
  // carried the mode over.
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
  g_writes = 0;
  {
    ScopedWrite short_writes(&ShortWrite);
    ReplaceFileAtomically(source, target);
  }
  // 150 * 1024 + 17 = 153617 bytes in chunks of at most 1000 take 154 calls, so more than 150
  // shows the short-write loop ran.
  EXPECT_GT(g_writes, 150);
  EXPECT_EQ(Bytes(target), Pattern(150 * 1024 + 17));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  // Masks off the file type bits and keeps the permission, setuid, setgid and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(dir.File(QStringLiteral("out"))), QStringList{QStringLiteral("page.jpg")});
}

// Environment variables through which OutputFileDenied passes the source and target to its child
// process.
constexpr char kChildSource[] = "HALCYRA_OUTPUT_CHILD_SOURCE";
constexpr char kChildTarget[] = "HALCYRA_OUTPUT_CHILD_TARGET";

// The parent cannot assert inside the child, so the child prints "OUT:" lines that the parent
// searches for; outside the child the variables are empty and the test skips.
TEST(OutputFileDeniedChild, CopyAndPrint) {
  const QString source = qEnvironmentVariable(kChildSource);
  const QString target = qEnvironmentVariable(kChildTarget);
  if (source.isEmpty()) GTEST_SKIP() << "runs only as the child of OutputFileDenied";
  // Lets the parent check the child did not run as root, whom the folder's mode would not stop.
  std::printf("OUT:UID %d\n", static_cast<int>(::geteuid()));
  for (const NamedOperation& operation : kCopies) {
    const auto failure = Failure([&] { operation.run(source, target); });
    std::printf("OUT:%s %d %s\n", operation.name, failure ? failure->number() : 0,
                failure ? qPrintable(failure->description()) : "none");
  }
}

TEST(OutputFileDenied, FolderTheUserMayNotWriteIsPermissionDenied) {
  test::TempDir dir;
  const QString source = dir.Write(QStringLiteral("in/new.jpg"), "new page");
  const QString target = dir.Write(QStringLiteral("out/page.jpg"), "old page");
  const QString out = dir.File(QStringLiteral("out"));
  // The child must reach and read the source (folder 0755, file 0644), and the target is writable
  // by anyone (0666), so only the 0555 folder can refuse, making the denial come from the folder.
  ASSERT_EQ(::chmod(QFile::encodeName(dir.File(QStringLiteral("in"))).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0644), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0555), 0);
  const test::ChildResult child = test::RunTestAsUnprivilegedChild(
      QStringLiteral("OutputFileDeniedChild.CopyAndPrint"), dir.path(),
      {{kChildSource, source}, {kChildTarget, target}});
  ::chmod(QFile::encodeName(out).constData(), 0700);
  ASSERT_TRUE(child.finished);
  const std::string output = child.output.toStdString();
  ASSERT_EQ(child.exit_code, 0) << output << child.errors.toStdString();
  EXPECT_EQ(output.find("OUT:UID 0\n"), std::string::npos) << output;
  for (const NamedOperation& operation : kCopies) {
    EXPECT_NE(output.find(std::string("OUT:") + operation.name + " 70 Permission denied\n"),
              std::string::npos)
        << output;
  }
  EXPECT_EQ(Bytes(target), QByteArray("old page"));
  EXPECT_EQ(Entries(out), QStringList{QStringLiteral("page.jpg")});
  EXPECT_EQ(Bytes(source), QByteArray("new page"));
}

TEST(OutputFileReadOnly, ReadOnlyFileSystemIsAnAccessErrorThatSaysSo) {
  test::TempDir dir;
  const QString mounted = dir.Mkdir(QStringLiteral("ro"));
  test::ScopedTmpfs tmpfs(mounted, "size=1m");
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.skip_reason();
  const QString target = QDir(mounted).filePath(QStringLiteral("page.jpg"));
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old page");
  }
  // Remounting read-only after the old target is written leaves it readable, so the test can check
  // its bytes are kept.
  ASSERT_TRUE(tmpfs.RemountReadOnly()) << std::strerror(errno);
  const QString source = dir.Write(QStringLiteral("new.jpg"), "new page");
  // LinkOrCopy joins the two copies here because staging also writes at the target's name.
  const NamedOperation operations[] = {kCopies[0], kCopies[1], {"LinkOrCopy", LinkOrCopy}};
  for (const NamedOperation& operation : operations) {
    SCOPED_TRACE(operation.name);
    const auto failure = Failure([&] { operation.run(source, target); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number(), 75);
    EXPECT_EQ(failure->description(),
              QStringLiteral("Path/file access error (Read-only file system)"));
    EXPECT_EQ(Bytes(target), QByteArray("old page"));
  }
}

TEST(OutputFileMissing, MissingSourceOrFolderIsNamedAsSuch) {
  test::TempDir dir;
  const QString source = dir.Write(QStringLiteral("new.jpg"), "new page");
  const QString target = dir.Write(QStringLiteral("page.jpg"), "old page");
  for (const NamedOperation& operation : kCopies) {
    SCOPED_TRACE(operation.name);
    // A missing source and a missing target folder are expected to give different error numbers.
    const auto no_source =
        Failure([&] { operation.run(dir.File(QStringLiteral("gone")), target); });
    ASSERT_TRUE(no_source.has_value());
    EXPECT_EQ(no_source->number(), 53);
    EXPECT_EQ(Bytes(target), QByteArray("old page"));
    const auto no_folder =
        Failure([&] { operation.run(source, dir.File(QStringLiteral("gone/page.jpg"))); });
    ASSERT_TRUE(no_folder.has_value());
    EXPECT_EQ(no_folder->number(), 76);
  }
}

TEST(OutputFileMove, AcrossFileSystemsReplacesTheTargetAndLeavesNothingElse) {
  test::TempDir dir;
  const OtherFileSystemFolder other(dir.path());
  if (other.path().isEmpty()) GTEST_SKIP() << other.reason();
  // The source is on another file system, so MoveReplacing cannot rename it into place and must
  // copy it instead.
  const QString source = QDir(other.path()).filePath(QStringLiteral("page-1.jpg"));
  {
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Pattern(100 * 1024));
  }
  const QString target = dir.Write(QStringLiteral("out/page.jpg"), "old page");
  MoveReplacing(source, target);
  EXPECT_EQ(Bytes(target), Pattern(100 * 1024));
  EXPECT_EQ(Entries(dir.File(QStringLiteral("out"))), QStringList{QStringLiteral("page.jpg")});
}

// Puts answers of a file system that lacks some calls in place for one test.
class ScopedSystemCalls {
 public:
  // Same pattern as ScopedWrite: install the replacement system calls and restore the previous set
  // when the scope ends.
  explicit ScopedSystemCalls(const OutputSystemCalls& calls)
      : old_(SetOutputSystemCallsForTesting(calls)) {}
  ~ScopedSystemCalls() { SetOutputSystemCallsForTesting(old_); }

 private:
  OutputSystemCalls old_;
};

int g_refusal = 0;  // the errno the refusing calls below answer with

// Replacement system calls that refuse with whatever errno g_refusal holds for the current pass.
int RefusedFchmod(int, mode_t) {
  errno = g_refusal;
  return -1;
}
int RefusedLink(const char*, const char*) {
  errno = g_refusal;
  return -1;
}
// A file system without the rename that refuses to replace answers "Invalid argument".
int RenameWithoutFlags(int from_folder, const char* from, int to_folder, const char* to,
                       unsigned int flags) {
  // Only a rename with flags fails; a plain rename still goes through renameat, so the code under
  // test must fall back to it.
  if (flags != 0) {
    errno = EINVAL;
    return -1;
  }
  return ::renameat(from_folder, from, to_folder, to);
}

// Several FUSE file systems keep no permissions: a replaced output's mode cannot be carried
// over, and the output is delivered all the same.
TEST(OutputFileWithoutPermissions, ReplacingStillDeliversTheWholeFile) {
  test::TempDir dir;
  const QString source = dir.Write(QStringLiteral("new.jpg"), Pattern(70 * 1024));
  const QString target = dir.File(QStringLiteral("out/page.jpg"));
  for (const int refusal : {ENOSYS, EPERM, EOPNOTSUPP}) {
    SCOPED_TRACE(std::strerror(refusal));
    dir.Write(QStringLiteral("out/page.jpg"), "old page");
    g_refusal = refusal;
    // Only the permission-setting entry is replaced, so only carrying the old mode over fails.
    ScopedSystemCalls no_chmod({nullptr, nullptr, &RefusedFchmod});
    ReplaceFileAtomically(source, target);
    EXPECT_EQ(Bytes(target), Pattern(70 * 1024));
    EXPECT_EQ(Entries(dir.File(QStringLiteral("out"))), QStringList{QStringLiteral("page.jpg")});
  }
}

// Without the rename that refuses to replace and without links (FAT answers "Operation not
// permitted", FUSE without links "Function not implemented"), a free name is still taken and a
// file already there is still never replaced, on one file system and across two.
TEST(OutputFileWithoutLinks, MoveIfFreeTakesAFreeNameAndNeverReplaces) {
  test::TempDir dir;
  const OtherFileSystemFolder other(dir.path());
  const QString out = dir.Mkdir(QStringLiteral("out"));
  const QString target = QDir(out).filePath(QStringLiteral("scan (2).jpg"));
  for (const bool across : {false, true}) {
    // Only the cross-file-system half is skipped, with a printed note; GTEST_SKIP would have
    // skipped the same-disk half as well.
    if (across && other.path().isEmpty()) {
      std::cout << "[ SKIPPED  ] across file systems: " << other.reason() << "\n";
      continue;
    }
    for (const int refusal : {ENOSYS, EPERM, EOPNOTSUPP}) {
      SCOPED_TRACE(testing::Message() << std::strerror(refusal) << (across ? " across" : ""));
      g_refusal = refusal;
      // Both the flagged rename and link refuse, leaving only plain rename and copying to take a
      // name without replacing.
      ScopedSystemCalls no_links({&RenameWithoutFlags, &RefusedLink, nullptr});
      const QString source =
          QDir(across ? other.path() : dir.path()).filePath(QStringLiteral("page.jpg"));
      // The target is removed so each pass starts with the name free.
      QFile::remove(target);
      {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Pattern(90 * 1024));
      }
      EXPECT_TRUE(MoveIfFree(source, target));
      EXPECT_EQ(Bytes(target), Pattern(90 * 1024));
      EXPECT_EQ(Entries(out), QStringList{QStringLiteral("scan (2).jpg")});

      // Taken now: the file there keeps its bytes, and nothing else is left beside it.
      {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("another page");
      }
      // The name is taken now, so the move must answer false rather than replace the file there,
      // and must leave the source where it is.
      EXPECT_FALSE(MoveIfFree(source, target));
      EXPECT_EQ(Bytes(target), Pattern(90 * 1024));
      EXPECT_EQ(Entries(out), QStringList{QStringLiteral("scan (2).jpg")});
      EXPECT_EQ(Bytes(source), QByteArray("another page"));
      QFile::remove(source);
    }
  }
}

// Sets up a file under orig/ and, under links/, a relative symbolic link pointing at it.
class LinkOrCopyTest : public ::testing::Test {
 protected:
  LinkOrCopyTest() {
    original = dir.Write(QStringLiteral("orig/x.tif"), "tiff bytes");
    dir.Mkdir(QStringLiteral("links"));
    link = dir.File(QStringLiteral("links/x.tif"));
    // The link's target is relative to links/, so it resolves correctly only from the link's own
    // folder, not from the working directory.
    EXPECT_EQ(::symlink("../orig/x.tif", QFile::encodeName(link).constData()), 0);
  }
  // The staged file is a file of its own with the original's bytes, and nothing else is there.
  void ExpectStaged(const QString& staged) {
    struct stat st {};
    // lstat, not stat, so a staged symbolic link would fail the regular-file check.
    ASSERT_EQ(::lstat(QFile::encodeName(staged).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Bytes(staged), QByteArray("tiff bytes"));
    // The staged file must be alone in its folder, with no temporary file left beside it.
    EXPECT_EQ(Entries(QFileInfo(staged).path()), QStringList{QFileInfo(staged).fileName()});
    EXPECT_EQ(Bytes(original), QByteArray("tiff bytes"));
  }
  test::TempDir dir;
  QString original;
  QString link;
};

TEST_F(LinkOrCopyTest, RelativeSymbolicLinkIsStagedAsTheFileItNames) {
  const QString staged = dir.File(QStringLiteral("stage/x.tif"));
  dir.Mkdir(QStringLiteral("stage"));
  LinkOrCopy(link, staged);
  ExpectStaged(staged);
  // An earlier staged copy of another file is replaced (removed first: the staged name is a
  // second name of the original now, and writing into it would change the original).
  ASSERT_TRUE(QFile::remove(staged));
  dir.Write(QStringLiteral("stage/x.tif"), "stale");
  LinkOrCopy(link, staged);
  ExpectStaged(staged);
}

TEST_F(LinkOrCopyTest, CopyOnAnotherFileSystemFollowsTheLinkToo) {
  const OtherFileSystemFolder other(dir.path());
  if (other.path().isEmpty()) GTEST_SKIP() << other.reason();
  // Across file systems a hard link is impossible, so the staged file must be a copy of the file
  // the link names, not of the link itself.
  const QString staged = QDir(other.path()).filePath(QStringLiteral("x.tif"));
  LinkOrCopy(link, staged);
  ExpectStaged(staged);
}

TEST_F(LinkOrCopyTest, StagingAFileOverItselfKeepsIt) {
  // Staging a file onto its own name must not truncate it or leave anything beside it.
  LinkOrCopy(original, original);
  EXPECT_EQ(Bytes(original), QByteArray("tiff bytes"));
  // The link resolves to the original, so this too stages a file onto itself.
  LinkOrCopy(link, original);
  EXPECT_EQ(Bytes(original), QByteArray("tiff bytes"));
  EXPECT_EQ(Entries(dir.File(QStringLiteral("orig"))), QStringList{QStringLiteral("x.tif")});
}

}  // namespace
}  // namespace halcyra
