// Windows: the metadata code is linked into the converter, so there is nothing to load.
#include "metadata/metadata_module.h"

extern "C" void halcyra_metadata_segments(const HcMetadataPage* page, HcSegmentOut out,
                                          void* context);

namespace halcyra::converter {

HcMetadataSegmentsFn MetadataModule(std::string* why) {
  if (why != nullptr) why->clear();
  return &halcyra_metadata_segments;
}

void SetModuleScratchFolder(const std::filesystem::path&) {}

}  // namespace halcyra::converter
