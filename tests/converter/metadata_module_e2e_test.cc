// The metadata module is loaded from a sealed in-memory file; where a sandbox denies
// memfd_create or /proc is not mounted, from a copy in a private folder (the page's own folder
// when that is private, as the job's is, else one made in TMPDIR), removed once loaded. Where no
// way works, the page is still delivered and the converter says in one line that its metadata
// was not kept. Each way is forced as a sandbox would: a seccomp filter in the converter's
// process, a mount namespace whose /proc is an empty folder.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "exiftool_probe.h"
#include "jpeg_probe.h"
#include "metadata_fixture.h"
#include "run_program.h"
#include "temp_folder.h"
#include "tiff_fixture.h"

namespace halcyra::converter::testing {
namespace {

namespace fs = std::filesystem;

// memfd_create answers EPERM from here on, as under a sandbox's seccomp filter.
bool DenyMemfdCreate() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_memfd_create, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// From here on /proc is an empty folder, in a mount namespace of this process's own.
bool HideProc() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("none", "/proc", "tmpfs", 0, "size=16k") == 0;
}

enum class Sandbox { kNone, kNoMemfd, kNoProc };
enum class Tmpdir { kFresh, kMissing };

struct LoadCase {
  const char* name;
  Sandbox sandbox;
  bool private_folder;  // the page's folder is 0700, as the job's folder is
  Tmpdir tmpdir;
  bool kept;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class MetadataModuleLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(MetadataModuleLoadTest, MetadataIsKeptOrItsLossIsSaid) {
  const LoadCase& c = GetParam();
  if (!ExiftoolAvailable()) GTEST_SKIP() << "exiftool is not installed (libimage-exiftool-perl)";
  if (c.sandbox == Sandbox::kNoProc && geteuid() != 0)
    GTEST_SKIP() << "hiding /proc needs a mount namespace, which needs root";
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime reads /proc when the converter starts and exits.
  if (c.sandbox == Sandbox::kNoProc) GTEST_SKIP() << "the sanitizers cannot run without /proc";
#endif
  TempFolder pages;
  TempFolder temp;
  ASSERT_EQ(chmod(pages.path().c_str(), c.private_folder ? 0700 : 0755), 0);
  const fs::path tiff = pages / "m.tif";
  PageRecipe recipe;
  recipe.pixel = [](uint32_t x, uint32_t y, double* s) { s[0] = s[1] = s[2] = (x + y) % 256; };
  std::string error;
  ASSERT_TRUE(WriteTiff(tiff, {recipe}, &error)) << error;
  MetadataRecipe metadata;
  metadata.text = {{TIFFTAG_IMAGEDESCRIPTION, "kept through any sandbox"}};
  ASSERT_TRUE(AddMetadata(tiff, metadata, &error)) << error;
  const std::string tmpdir =
      c.tmpdir == Tmpdir::kFresh ? temp.path().string() : (temp / "missing").string();

  const ProgramResult run = RunConverter({"-q", "90", "-out", "jpeg", tiff.string()}, [&] {
    if (setenv("TMPDIR", tmpdir.c_str(), 1) != 0) return false;
    if (c.sandbox == Sandbox::kNoMemfd) return DenyMemfdCreate();
    if (c.sandbox == Sandbox::kNoProc) return HideProc();
    return true;
  });

  // A chroot or a container may refuse the mount namespace or the filter: nothing to test there.
  if (run.exit_code == 126) GTEST_SKIP() << "this system cannot set up the sandbox";
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  const DecodedJpeg jpeg = DecodeJpegFile(pages / "m.jpg");
  ASSERT_TRUE(jpeg.ok) << jpeg.error;
  const ExiftoolTags tags = ReadWithExiftool(pages / "m.jpg");
  ASSERT_TRUE(tags.ok) << tags.error;
  if (c.kept) {
    EXPECT_EQ(tags.Get("IFD0:ImageDescription"), "kept through any sandbox");
    EXPECT_EQ(run.stderr_text, "");
  } else {
    EXPECT_FALSE(tags.Has("IFD0:ImageDescription"));
    const std::vector<std::string> lines = Lines(run.stderr_text);
    ASSERT_EQ(lines.size(), 1u) << run.stderr_text;
    EXPECT_EQ(lines[0].rfind("nconvert: " + tiff.string() +
                                 ": warning: the page's EXIF, XMP and IPTC were not kept: ",
                             0),
              0u)
        << lines[0];
    // Each way tried is named with what stopped it.
    const std::string first_way =
        c.sandbox == Sandbox::kNoMemfd ? "memfd_create: Operation not permitted" : "/proc/self/fd/";
    EXPECT_NE(lines[0].find(first_way), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(tmpdir), std::string::npos) << lines[0];
  }
  // No copy of the module is left behind, in the page's folder or in TMPDIR.
  EXPECT_EQ(pages.Names(), (std::vector<std::string>{"m.jpg", "m.tif"}));
  EXPECT_EQ(temp.Names(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MetadataModuleLoadTest,
    ::testing::Values(
        LoadCase{"in_memory", Sandbox::kNone, false, Tmpdir::kMissing, true},
        LoadCase{"no_memfd_private_page_folder", Sandbox::kNoMemfd, true, Tmpdir::kMissing, true},
        LoadCase{"no_memfd_tmpdir", Sandbox::kNoMemfd, false, Tmpdir::kFresh, true},
        LoadCase{"no_proc_private_page_folder", Sandbox::kNoProc, true, Tmpdir::kMissing, true},
        LoadCase{"no_proc_tmpdir", Sandbox::kNoProc, false, Tmpdir::kFresh, true},
        LoadCase{"no_memfd_nowhere_to_copy", Sandbox::kNoMemfd, false, Tmpdir::kMissing, false},
        LoadCase{"no_proc_nowhere_to_copy", Sandbox::kNoProc, false, Tmpdir::kMissing, false}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halcyra::converter::testing
