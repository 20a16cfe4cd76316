#pragma once

// For tests only: lets a test make the writes of output files fail without a full disk, and
// give the answers of file systems that lack some system calls.

#include <sys/types.h>

#include <cstddef>

namespace halcyra {

// Has the signature of write(2): returns the bytes written, or -1 with errno set.
using OutputWriteFunction = ssize_t (*)(int fd, const void* buffer, std::size_t count);

// Every write of an output file goes through `write`; nullptr puts write(2) back. Returns the
// function used until now.
OutputWriteFunction SetOutputWriteFunctionForTesting(OutputWriteFunction write);

// The calls whose support differs between file systems; each as its system call does.
struct OutputSystemCalls {
  int (*renameat2)(int from_folder, const char* from, int to_folder, const char* to,
                   unsigned int flags) = nullptr;
  int (*link)(const char* from, const char* to) = nullptr;
  int (*fchmod)(int fd, mode_t mode) = nullptr;
};

// Output files use `calls`; a null member puts the system's own call back. Returns the calls
// used until now.
OutputSystemCalls SetOutputSystemCallsForTesting(const OutputSystemCalls& calls);

}  // namespace halcyra
