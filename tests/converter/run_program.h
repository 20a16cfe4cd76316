#pragma once

#include <string>
#include <vector>

namespace halcyra::converter::testing {

struct ProgramResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string stderr_text;
};

// Runs `argv[0]` with the arguments, waits for it, and collects its stderr.
ProgramResult RunProgram(const std::vector<std::string>& argv);

// Where the built converter is.
std::string ConverterPath();

// The built converter, with its arguments.
ProgramResult RunConverter(const std::vector<std::string>& args);

// stderr split into lines (no trailing empty line).
std::vector<std::string> Lines(const std::string& text);

}  // namespace halcyra::converter::testing
