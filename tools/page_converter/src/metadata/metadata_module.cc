#include "metadata/metadata_module.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

// The module's bytes, put into this program by metadata_module_bytes.cc.
extern "C" const unsigned char halcyra_metadata_module[];
extern "C" const unsigned char halcyra_metadata_module_end[];

namespace halcyra::converter {
namespace {

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// An anonymous in-memory file holding the module, opened by path through /proc: nothing is left
// on disk, whatever happens to the process.
HcMetadataSegmentsFn Load() {
  const int fd = memfd_create("halcyra-metadata", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* handle = nullptr;
  if (WriteAll(fd, halcyra_metadata_module,
               static_cast<size_t>(halcyra_metadata_module_end - halcyra_metadata_module))) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  close(fd);
  if (handle == nullptr) return nullptr;
  // Kept loaded for the life of the process.
  return reinterpret_cast<HcMetadataSegmentsFn>(dlsym(handle, kMetadataSegmentsSymbol));
}

}  // namespace

HcMetadataSegmentsFn MetadataModule() {
  static const HcMetadataSegmentsFn entry = Load();
  return entry;
}

}  // namespace halcyra::converter
