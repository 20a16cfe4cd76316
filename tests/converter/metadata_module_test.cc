// The metadata module's in-memory file is sealed before it is loaded: nothing can change the
// code once it is mapped.
#include "metadata/metadata_module.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace halcyra::converter {
namespace {

TEST(MetadataModuleTest, InMemoryModuleIsSealedAgainstChange) {
  if (geteuid() != 0) GTEST_SKIP() << "opening /proc/self/map_files needs root";
  std::string why;
  ASSERT_NE(MetadataModule(&why), nullptr) << why;
  // The module's mapping, opened again through the file it maps.
  std::ifstream maps("/proc/self/maps");
  std::string range;
  for (std::string line; std::getline(maps, line);) {
    if (line.find("/memfd:halcyra-metadata") != std::string::npos) {
      range = line.substr(0, line.find(' '));
      break;
    }
  }
  ASSERT_FALSE(range.empty()) << "the module was not loaded from its in-memory file";
  const int fd = open(("/proc/self/map_files/" + range).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << range;
  const int seals = fcntl(fd, F_GET_SEALS);
  close(fd);
  EXPECT_EQ(seals & (F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK),
            F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK);
}

}  // namespace
}  // namespace halcyra::converter
