#pragma once

#include <optional>
#include <string>
#include <vector>

#include "encode_page.h"

namespace halcyra::converter {

struct CliOptions {
  int quality = 0;
  EncodeOptions encode;  // its quality is `quality`
  std::string input;
};

inline constexpr char kUsage[] =
    "usage: nconvert -q QUALITY -out jpeg INPUT  (QUALITY 1..100) [-resize LONGEST|WxH|N%] "
    "[-enlarge] [-subsampling auto|444|422|420] [-progressive] [-maxsize KB]";

// Parses `-q QUALITY -out jpeg INPUT` and the encoding options (in any order). Anything else,
// a missing part, a quality outside 1..100, a size of 0 or -enlarge without -resize gives
// nullopt.
std::optional<CliOptions> ParseCli(const std::vector<std::string>& args);

// A resize as written after -resize: "1600" (the longest side), "800x600" (within that box),
// "50%"; nullopt for anything else or a size of 0.
std::optional<ResizeRequest> ParseResize(const std::string& text);

// A cap's kilobytes are 1024 bytes.
inline constexpr uint64_t kCapUnit = 1024;

}  // namespace halcyra::converter
