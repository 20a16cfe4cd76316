/*
 * Loads the metadata shared library held in this program's own bytes, once per process, and looks
 * up its entry point. Load tries an anonymous in-memory file opened through /proc/self/fd first,
 * then copies in a fresh mkdtemp folder inside the scratch folder (only if it is private) and then
 * the temp folder, stopping at the first that dlopen accepts and joining every failure's reason.
 * MetadataModule caches the outcome in a function-local static, so SetModuleScratchFolder only
 * takes effect when called before MetadataModule is first called.
 */
#include "metadata/metadata_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The module's bytes, put into this program by metadata_module_bytes.cc.
extern "C" const unsigned char halcyra_metadata_module[];
// Placed right after the module's bytes, so the difference of the two addresses is its size.
extern "C" const unsigned char halcyra_metadata_module_end[];

namespace halcyra::converter {
namespace {

namespace fs = std::filesystem;

fs::path& ScratchFolder() {
  static fs::path folder;
  return folder;
}

size_t ModuleSize() {
  return static_cast<size_t>(halcyra_metadata_module_end - halcyra_metadata_module);
}

// write may write only part, so it loops; EINTR is retried, and a zero-byte write counts as
// failure rather than looping forever.
bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Must run before anything else can change errno.
std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string DlError(const std::string& what) {
  const char* error = dlerror();
  return what + ": " + (error != nullptr ? error : "cannot be loaded");
}

// An anonymous in-memory file holding the module, sealed against any change before it is opened
// by path through /proc: nothing is left on disk, whatever happens to the process.
void* LoadFromMemory(std::string* why) {
  // MFD_ALLOW_SEALING is required for F_ADD_SEALS below; MFD_CLOEXEC keeps the descriptor out of
  // child processes.
  const int fd = memfd_create("halcyra-metadata", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    *why = Failed("memfd_create");
    return nullptr;
  }
  void* handle = nullptr;
  // Sealing write, grow and shrink fixes the contents before the loader maps them.
  if (!WriteAll(fd, halcyra_metadata_module, ModuleSize())) {
    *why = Failed("writing the in-memory module");
  } else if (fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK) != 0) {
    *why = Failed("sealing the in-memory module");
  } else {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // RTLD_NOW resolves every symbol now, so a missing one fails here rather than at the first
    // call; RTLD_LOCAL keeps the module's symbols out of later lookups.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) *why = DlError(path);
  }
  // The loaded mapping keeps the file alive after the descriptor is closed.
  close(fd);
  return handle;
}

// Whether `folder` is a real folder of this user's that nobody else may enter.
bool IsPrivate(const fs::path& folder) {
  // lstat rather than stat, so a symbolic link to a folder is rejected; mode & 077 being zero
  // means no access for group or others.
  struct stat info {};
  return !folder.empty() && lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// A copy of the module in a new private folder (mkdtemp: mode 0700) inside `parent`, loaded and
// then removed with its folder.
void* LoadFromCopy(const fs::path& parent, std::string* why) {
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable NUL-terminated buffer.
  std::string pattern = (parent / ".hcmodule-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    *why = Failed("a private folder in " + parent.string());
    return nullptr;
  }
  const fs::path folder(name.data());
  const fs::path file = folder / "metadata.so";
  void* handle = nullptr;
  // O_EXCL with O_NOFOLLOW fails if the name already exists or is a link; mode 0700 lets only the
  // owner read and map it.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) {
    *why = Failed(file.string());
  } else {
    const bool written = WriteAll(fd, halcyra_metadata_module, ModuleSize());
    if (!written) *why = Failed("writing " + file.string());
    // A close error is reported only when writing succeeded, so the first reason is kept.
    if (close(fd) != 0 && written) *why = Failed("writing " + file.string());
    // An empty `why` means no step has failed yet, which needs callers to pass it cleared, as Load
    // does.
    if (why->empty()) {
      handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) *why = DlError(file.string());
    }
    // Removed whether or not dlopen succeeded; a loaded module stays mapped without its file.
    unlink(file.c_str());
  }
  rmdir(folder.c_str());
  return handle;
}

// An empty TMPDIR counts as unset.
fs::path TempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? fs::path(tmpdir) : fs::path("/tmp");
}

struct Loaded {
  HcMetadataSegmentsFn entry = nullptr;
  std::string why;
};

Loaded Load() {
  Loaded loaded;
  std::vector<std::string> failures;
  std::string why;
  void* handle = LoadFromMemory(&why);
  if (handle == nullptr) failures.push_back(why);
  std::vector<fs::path> folders;
  if (IsPrivate(ScratchFolder())) folders.push_back(ScratchFolder());
  folders.push_back(TempFolder());
  for (size_t i = 0; handle == nullptr && i < folders.size(); ++i) {
    why.clear();
    handle = LoadFromCopy(folders[i], &why);
    if (handle == nullptr) failures.push_back(why);
  }
  if (handle != nullptr) {
    // Kept loaded for the life of the process.
    loaded.entry = reinterpret_cast<HcMetadataSegmentsFn>(dlsym(handle, kMetadataSegmentsSymbol));
    if (loaded.entry == nullptr) failures.push_back(DlError(kMetadataSegmentsSymbol));
  }
  for (const std::string& failure : failures) {
    // Joined with "; ", for example "memfd_create: ...; a private folder in /tmp: ...".
    loaded.why += (loaded.why.empty() ? "" : "; ") + failure;
  }
  return loaded;
}

}  // namespace

HcMetadataSegmentsFn MetadataModule(std::string* why) {
  // Runs Load once, even when it failed, so a failure is never retried; C++ makes this
  // initialization thread-safe.
  static const Loaded loaded = Load();
  if (why != nullptr) *why = loaded.entry == nullptr ? loaded.why : std::string();
  return loaded.entry;
}

// Only has an effect before the first MetadataModule call, whose result is cached.
void SetModuleScratchFolder(const std::filesystem::path& folder) { ScratchFolder() = folder; }

}  // namespace halcyra::converter
