#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The few file calls that differ between the platforms, for the tools and the hidden neighbour
// file (platform_file_posix.cc, platform_file_win.cc). Paths are UTF-8 on Windows.
namespace halcyra::neighbour_file {

// The characters that end a folder in a path: "/" here, "/" and "\" on Windows.
extern const char kPathSeparators[];

// A path given as text (bytes here, UTF-8 on Windows) as a filesystem path, and back.
std::filesystem::path PathOf(const std::string& text);
std::string TextOf(const std::filesystem::path& path);

// Removes the file; false with errno set when it cannot be removed.
bool RemoveFile(const char* path);

// Renames `from` to `to` in one step, replacing a file there; false with errno set.
bool RenameReplacing(const char* from, const char* to);

// Opens an existing file for reading, in binary, not inherited by programs the tool starts; the
// descriptor, or -1 with errno set.
int OpenForReading(const char* path);

// Closes a descriptor OpenForReading or CreateNewFile gave.
void CloseFile(int fd);

// Reads `size` bytes at `offset`; false on an error or a short read. Each read names its own
// offset, so callers never rely on the descriptor's position (Windows moves it, pread does not).
bool ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t size);

// The bytes free to an unprivileged writer on the file system holding `folder`; none when it
// cannot be asked.
std::optional<std::uint64_t> FreeBytesIn(const char* folder);

// Makes `name` a second name of the file `existing` (a link is followed); false with errno set.
bool MakeSecondName(const char* existing, const char* name);

}  // namespace halcyra::neighbour_file
