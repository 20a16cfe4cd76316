/*
 * Runs the built converter by putting its build-time path in front of the given arguments, and
 * splits captured stderr into lines.
 */
#include "run_program.h"

#include <sstream>

namespace halcyra::converter::testing {

std::string ConverterPath() { return NCONVERT_PATH; }

ProgramResult RunConverter(const std::vector<std::string>& args,
                           const std::function<bool()>& in_child) {
  std::vector<std::string> argv = {ConverterPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, in_child);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each newline, so text ending in "\n" adds no empty last entry and empty text
  // gives an empty vector.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace halcyra::converter::testing
