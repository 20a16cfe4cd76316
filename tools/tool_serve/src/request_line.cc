/*
 * Encoding and decoding share NeedsEscape: the encoder escapes exactly the bytes the decoder
 * refuses raw, so any non-empty list of non-empty fields survives a round trip.
 */
#include "request_line.h"

namespace halcyra::serve {
namespace {

// Space falls in this range, so a space inside a field becomes %20 and a raw space always
// separates fields.
bool NeedsEscape(unsigned char byte) { return byte <= ' ' || byte == '%' || byte >= 0x7f; }

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  // Only upper-case digits are accepted, matching kHex, so an escape like %2f makes the line
  // invalid.
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace

std::string EncodeRequest(const std::vector<std::string>& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += ' ';
    for (const char c : field) {
      const auto byte = static_cast<unsigned char>(c);
      if (NeedsEscape(byte)) {
        line += '%';
        // Example: byte 0x0A has high nibble 0 and low nibble 10, written %0A.
        line += kHex[byte >> 4];
        line += kHex[byte & 0xf];
      } else {
        line += c;
      }
    }
  }
  return line;
}

std::optional<std::vector<std::string>> DecodeRequest(std::string_view line) {
  // Starts with one empty field so the first byte has somewhere to go; an empty line leaves it
  // empty and is refused below.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte == ' ') {
      if (fields.back().empty()) return std::nullopt;
      fields.emplace_back();
    } else if (byte == '%') {
      // Both hex digits must exist: "%4" has i 0 and size 2, and 2 >= 2 refuses it.
      if (i + 2 >= line.size()) return std::nullopt;
      const int high = HexValue(line[i + 1]);
      const int low = HexValue(line[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      fields.back() += static_cast<char>(high * 16 + low);
      // Skips the two digits; the loop's increment then moves past the second.
      i += 2;
    } else if (NeedsEscape(byte)) {
      return std::nullopt;
    } else {
      fields.back() += static_cast<char>(byte);
    }
  }
  // Refuses a trailing space as well as an empty line.
  if (fields.back().empty()) return std::nullopt;
  return fields;
}

}  // namespace halcyra::serve
