/*
 * Turns the command line into CliOptions. ParseCli walks the arguments once, passing values to
 * ParseNumber, ParseResize and ParseSubsampling, and rejects the whole line at the first thing it
 * does not accept. Each option may appear once, and anything that depends on more than one option
 * is settled after the loop.
 */
#include "cli.h"

#include <charconv>

namespace halcyra::converter {
namespace {

// from_chars accepts no '+', no spaces and no base prefix, and ptr != end rejects trailing text,
// so "12kb" and " 5" fail while "050" gives 50. A value beyond int sets ec, and "-5" parses but
// falls below `low`.
std::optional<int> ParseNumber(std::string_view text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

std::optional<Subsampling> ParseSubsampling(const std::string& text) {
  if (text == "auto") return Subsampling::kAuto;
  if (text == "444") return Subsampling::k444;
  if (text == "422") return Subsampling::k422;
  if (text == "420") return Subsampling::k420;
  return std::nullopt;
}

}  // namespace

std::optional<ResizeRequest> ParseResize(const std::string& text) {
  constexpr int kMaxSide = 65535;
  ResizeRequest request;
  const std::string_view view(text);
  // A trailing '%' marks a percentage from 1 to 10000, so "50%" gives 50 while "0%" and "%" fail.
  if (!view.empty() && view.back() == '%') {
    const auto percent = ParseNumber(view.substr(0, view.size() - 1), 1, 10000);
    if (!percent) return std::nullopt;
    request.mode = ResizeRequest::Mode::kPercent;
    request.percent = static_cast<uint32_t>(*percent);
    return request;
  }
  // The split is at the first 'x': in "800x600x2" the height part is "600x2" and fails, and "x600"
  // has an empty width.
  const size_t x = view.find('x');
  if (x == std::string_view::npos) {
    const auto longest = ParseNumber(view, 1, kMaxSide);
    if (!longest) return std::nullopt;
    request.mode = ResizeRequest::Mode::kLongest;
    request.longest = static_cast<uint32_t>(*longest);
    return request;
  }
  const auto width = ParseNumber(view.substr(0, x), 1, kMaxSide);
  const auto height = ParseNumber(view.substr(x + 1), 1, kMaxSide);
  if (!width || !height) return std::nullopt;
  request.mode = ResizeRequest::Mode::kFit;
  request.width = static_cast<uint32_t>(*width);
  request.height = static_cast<uint32_t>(*height);
  return request;
}

std::optional<CliOptions> ParseCli(const std::vector<std::string>& args) {
  CliOptions options;
  bool have_quality = false;
  bool have_format = false;
  bool have_input = false;
  bool have_resize = false;
  bool enlarge = false;
  bool have_subsampling = false;
  bool have_cap = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A flag's value is taken only when one follows. A flag at the end, or one given a second
    // time, fails every test and lands in the final branch.
    const bool has_value = i + 1 < args.size();
    if (arg == "-q" && has_value && !have_quality) {
      std::optional<int> quality = ParseNumber(args[++i], 1, 100);
      if (!quality) return std::nullopt;
      options.quality = *quality;
      have_quality = true;
    } else if (arg == "-out" && has_value && !have_format) {
      // jpeg is the only output format, so the value is checked but not stored.
      if (args[++i] != "jpeg") return std::nullopt;
      have_format = true;
    } else if (arg == "-resize" && has_value && !have_resize) {
      std::optional<ResizeRequest> resize = ParseResize(args[++i]);
      if (!resize) return std::nullopt;
      options.encode.resize = *resize;
      have_resize = true;
    } else if (arg == "-enlarge" && !enlarge) {
      enlarge = true;
    } else if (arg == "-subsampling" && has_value && !have_subsampling) {
      std::optional<Subsampling> subsampling = ParseSubsampling(args[++i]);
      if (!subsampling) return std::nullopt;
      options.encode.subsampling = *subsampling;
      have_subsampling = true;
    } else if (arg == "-progressive" && !options.encode.progressive) {
      options.encode.progressive = true;
    } else if (arg == "-maxsize" && has_value && !have_cap) {
      std::optional<int> kilobytes = ParseNumber(args[++i], 1, 1 << 30);
      if (!kilobytes) return std::nullopt;
      // The kilobytes are widened before multiplying, since 1 << 30 KB is 2^40 bytes, far beyond
      // int.
      options.encode.max_bytes = static_cast<uint64_t>(*kilobytes) * kCapUnit;
      have_cap = true;
    } else if (!arg.empty() && arg[0] != '-' && !have_input) {
      options.input = arg;
      have_input = true;
    } else {
      return std::nullopt;
    }
  }
  if (!have_quality || !have_format || !have_input) return std::nullopt;
  if (enlarge && !have_resize) return std::nullopt;
  // Set only now, because a -resize after -enlarge replaces the whole resize request and would
  // lose the flag.
  options.encode.resize.enlarge = enlarge;
  // Both quality fields end up holding the same value, and the encoder reads the one inside
  // EncodeOptions.
  options.encode.quality = options.quality;
  return options;
}

}  // namespace halcyra::converter
