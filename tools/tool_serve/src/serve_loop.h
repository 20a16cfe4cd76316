#pragma once

#include <functional>
#include <string>
#include <vector>

namespace halcyra::serve {

// The one argument that makes a tool serve requests instead of running once.
inline constexpr char kServeOption[] = "-serve";

// What a tool does for one command line (without the program name): its exit status.
using ToolMain = std::function<int(const std::vector<std::string>& args)>;

// Runs `tool` for each request line read from stdin until it ends, then returns 0. A request's
// first field is its number (digits, not 0), which the reply repeats so that the job knows which
// request it answers; the second names the file that takes everything the tool writes to stdout
// and stderr while it runs (created or emptied first, like ">FILE 2>&1"); the others are its
// arguments. When a request is done, "NUMBER status N" (N its exit status) is written as a line
// to stdout, which nothing else writes to. A request that cannot be read or whose file cannot be
// opened is answered with status 126 and the reason on the same line ("NUMBER status 126 TOOL:
// FILE: reason", the file's name written as in a request; NUMBER 0 when the line gives none).
int ServeRequests(const char* tool_name, const ToolMain& tool);

}  // namespace halcyra::serve
