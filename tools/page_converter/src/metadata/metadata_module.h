#pragma once

#include "metadata/metadata_module_abi.h"

namespace halcyra::converter {

// The metadata module's entry point, loaded on the first call: Exiv2 and the C++ runtime it needs
// cost more to load than a whole small page costs to convert, and most pages carry no metadata,
// so the program holds the module's bytes and loads them only when needed, without a file of its
// own beside the program. Null when it cannot be loaded.
HcMetadataSegmentsFn MetadataModule();

}  // namespace halcyra::converter
