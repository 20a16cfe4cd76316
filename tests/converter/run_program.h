#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace halcyra::converter::testing {

struct ProgramResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string stderr_text;
};

// Runs `argv[0]` with the arguments, waits for it, and collects its stderr. `in_child`, when
// given, runs in the child just before the program starts (to change its environment or what it
// may do); the child exits with 126 when it returns false. A child that runs code before the
// program exists only where processes fork: on Windows `in_child` must be empty.
ProgramResult RunProgram(const std::vector<std::string>& argv,
                         const std::function<bool()>& in_child = nullptr);

// Where a program runs and what its standard input and output are: each one left empty is the
// caller's. `input` and `output` are relative to `folder`; `output` is created or emptied.
struct ProgramPlace {
  std::filesystem::path folder;
  std::filesystem::path input;
  std::filesystem::path output;
};

// RunProgram in a place of its own.
ProgramResult RunProgramIn(const ProgramPlace& place, const std::vector<std::string>& argv);

// Where the built converter is.
std::string ConverterPath();

// The built converter, with its arguments.
ProgramResult RunConverter(const std::vector<std::string>& args,
                           const std::function<bool()>& in_child = nullptr);

// stderr split into lines (no trailing empty line).
std::vector<std::string> Lines(const std::string& text);

}  // namespace halcyra::converter::testing
