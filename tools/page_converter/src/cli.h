#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halcyra::converter {

struct CliOptions {
  int quality = 0;
  std::string input;
};

inline constexpr char kUsage[] = "usage: nconvert -q QUALITY -out jpeg INPUT  (QUALITY 1..100)";

// Parses `-q QUALITY -out jpeg INPUT` (options in any order). Anything else,
// a missing part or a quality outside 1..100 gives nullopt.
std::optional<CliOptions> ParseCli(const std::vector<std::string>& args);

}  // namespace halcyra::converter
