#pragma once

// For tests only: lets a test make the writes of output files fail without a full disk.

#include <sys/types.h>

#include <cstddef>

namespace halcyra {

// Has the signature of write(2): returns the bytes written, or -1 with errno set.
using OutputWriteFunction = ssize_t (*)(int fd, const void* buffer, std::size_t count);

// Every write of an output file goes through `write`; nullptr puts write(2) back. Returns the
// function used until now.
OutputWriteFunction SetOutputWriteFunctionForTesting(OutputWriteFunction write);

}  // namespace halcyra
