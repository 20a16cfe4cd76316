#pragma once

#include <filesystem>
#include <string>

#include "metadata/metadata_module_abi.h"

namespace halcyra::converter {

// The metadata module's entry point, loaded on the first call: Exiv2 and the C++ runtime it needs
// cost more to load than a whole small page costs to convert, and most pages carry no metadata,
// so the program holds the module's bytes and loads them only when needed, without a file of its
// own beside the program. They are loaded from a sealed in-memory file; where that cannot be made
// or opened (memfd_create denied by a sandbox, /proc not mounted), from a copy in a private folder
// of its own (mode 0700), removed once loaded: made in the folder set by SetModuleScratchFolder
// when that folder is private (the job's own folder), else in TMPDIR (or /tmp). Null when no way
// works, with why in `why` (each way tried, "; " between).
HcMetadataSegmentsFn MetadataModule(std::string* why = nullptr);

// The folder of the page being converted, where a private folder for the module's copy may be
// made if this one is private itself: owned by this user, not a link, no access for others.
void SetModuleScratchFolder(const std::filesystem::path& folder);

}  // namespace halcyra::converter
