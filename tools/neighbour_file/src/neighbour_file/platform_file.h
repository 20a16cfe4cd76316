#pragma once

// The few file calls that differ between the platforms, for the tools and the hidden neighbour
// file (platform_file_posix.cc, platform_file_win.cc). Paths are UTF-8 on Windows.
namespace halcyra::neighbour_file {

// The characters that end a folder in a path: "/" here, "/" and "\" on Windows.
extern const char kPathSeparators[];

// Removes the file; false with errno set when it cannot be removed.
bool RemoveFile(const char* path);

// Renames `from` to `to` in one step, replacing a file there; false with errno set.
bool ReplaceFile(const char* from, const char* to);

}  // namespace halcyra::neighbour_file
