#pragma once

#include <tiffio.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halcyra::splitter {

class InputFile;

// libtiff's own cap on the directories of one file; a chain longer than this is refused whole.
inline constexpr uint64_t kMaxPages = 1048576;

// An upper estimate of the bytes the page file of libtiff's current directory takes: its strips
// or tiles as stored (each at most the input's size), the decoded rows of an old-style JPEG
// page, and the directory with its tables.
uint64_t PageFileBytes(TIFF* tif, uint64_t file_size);
// The sum of PageFileBytes over the directories at `offsets` (one libtiff cannot read counts as
// nothing: it gives no file). Leaves `file` freshly reopened.
uint64_t PageFilesBytes(InputFile& file, const std::vector<uint64_t>& offsets);

// The bytes free to an unprivileged writer on the file system holding `folder`; nullopt when it
// cannot be asked.
std::optional<uint64_t> FreeBytes(const std::string& folder);

// Whether `needed` bytes of page files fit in `free_bytes`, with a margin for what the estimate
// does not see and for others writing to the same file system.
bool FitsWithMargin(uint64_t needed, uint64_t free_bytes);

// "12.3 MB".
std::string Megabytes(uint64_t bytes);

}  // namespace halcyra::splitter
