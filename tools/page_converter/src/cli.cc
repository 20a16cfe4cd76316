#include "cli.h"

#include <charconv>

namespace halcyra::converter {
namespace {

std::optional<int> ParseQuality(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 1 || value > 100) return std::nullopt;
  return value;
}

}  // namespace

std::optional<CliOptions> ParseCli(const std::vector<std::string>& args) {
  CliOptions options;
  bool have_quality = false;
  bool have_format = false;
  bool have_input = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-q" && i + 1 < args.size() && !have_quality) {
      std::optional<int> quality = ParseQuality(args[++i]);
      if (!quality) return std::nullopt;
      options.quality = *quality;
      have_quality = true;
    } else if (arg == "-out" && i + 1 < args.size() && !have_format) {
      if (args[++i] != "jpeg") return std::nullopt;
      have_format = true;
    } else if (!arg.empty() && arg[0] != '-' && !have_input) {
      options.input = arg;
      have_input = true;
    } else {
      return std::nullopt;
    }
  }
  if (!have_quality || !have_format || !have_input) return std::nullopt;
  return options;
}

}  // namespace halcyra::converter
