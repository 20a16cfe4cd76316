/*
 * Test helpers that run the exiftool command through a shell pipe and read its -j output, plus a
 * walker over a JPEG's APPn segments. ReadWithExiftool quotes the path, captures what exiftool
 * prints and hands it to JsonReader, which flattens it into a map from group-prefixed tag name to
 * text; InGroup then picks the keys of one group. ExiftoolAvailable asks the tool for its version
 * once per process. AppSegments reads the JPEG's bytes directly, without exiftool.
 */
#include "exiftool_probe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace halcyra::converter::testing {
namespace {

// Wraps the text in single quotes for the shell; each quote inside becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Appends all the command wrote to its output; true only when pclose reports status zero, though
// `out` keeps what was read either way.
bool Capture(const std::string& command, std::string* out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, got);
  return pclose(pipe) == 0;
}

// Just enough JSON for exiftool -j: one object of strings, numbers and flat
// lists.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}

  // Reads only the first object of the array exiftool prints, and nothing after it; {} gives an
  // empty map and true. A key seen twice keeps its last value.
  bool ReadObject(std::map<std::string, std::string>* out) {
    if (!Expect('[') || !Expect('{')) return false;
    if (Peek() == '}') return true;
    for (;;) {
      std::string key, value;
      if (!ReadString(&key) || !Expect(':') || !ReadValue(&value)) return false;
      (*out)[key] = value;
      if (Peek() == ',') {
        ++at_;
        continue;
      }
      return Expect('}');
    }
  }

 private:
  // Skips whitespace; at the end it returns '\0', which matches no expected character, so Expect
  // fails there.
  char Peek() {
    while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]) != nullptr) ++at_;
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  bool Expect(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  bool ReadString(std::string* out) {
    if (!Expect('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\' && at_ < text_.size()) {
        c = text_[at_++];
        if (c == 'n') c = '\n';
        if (c == 't') c = '\t';
        if (c == 'u' && at_ + 4 <= text_.size()) {
          c = static_cast<char>(std::strtol(text_.substr(at_, 4).c_str(), nullptr, 16));
          at_ += 4;
        }
      }
      out->push_back(c);
    }
    return Expect('"');
  }
  // A list is flattened into one string joined by '|', e.g. [1, 2] becomes "1|2", matching -sep
  // '|'. A bare number or word runs up to the next comma or closing bracket with whitespace
  // dropped; an empty one fails.
  bool ReadValue(std::string* out) {
    const char c = Peek();
    if (c == '"') return ReadString(out);
    if (c == '[') {
      ++at_;
      while (Peek() != ']') {
        std::string item;
        if (!ReadValue(&item)) return false;
        *out += (out->empty() ? "" : "|") + item;
        if (Peek() == ',') ++at_;
      }
      ++at_;
      return true;
    }
    while (at_ < text_.size() && std::strchr(",}]", text_[at_]) == nullptr) {
      if (std::strchr(" \t\r\n", text_[at_]) == nullptr) out->push_back(text_[at_]);
      ++at_;
    }
    return !out->empty();
  }

  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace

// Keys come in the map's sorted order; only those starting with "group:" are taken.
std::vector<std::string> ExiftoolTags::InGroup(const std::string& group) const {
  std::vector<std::string> keys;
  for (const auto& [key, value] : tags) {
    if (key.rfind(group + ":", 0) == 0) keys.push_back(key);
  }
  return keys;
}

bool ExiftoolAvailable() {
  static const bool available = [] {
    std::string out;
    return Capture("exiftool -ver 2>/dev/null", &out) && !out.empty();
  }();
  return available;
}

ExiftoolTags ReadWithExiftool(const std::filesystem::path& file) {
  ExiftoolTags result;
  std::string out;
  if (!Capture("exiftool -j -a -G1 -n -sep '|' -- " + Quoted(file.string()) + " 2>/dev/null",
               &out)) {
    result.error = "exiftool failed on " + file.string();
    return result;
  }
  JsonReader reader(out);
  result.ok = reader.ReadObject(&result.tags);
  if (!result.ok) result.error = "cannot parse exiftool's output: " + out;
  return result;
}

bool JpegSegment::StartsWith(const std::string& prefix) const {
  return bytes.size() >= prefix.size() &&
         std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// Starts after the two-byte SOI without checking it. A segment's length counts its own two length
// bytes, so with at = 2 and length 16 the payload is bytes 6 to 19 and the next marker is at 20.
// Stops at the start of scan, at a byte that is not 0xff, or at a length below 2 or running past
// the end.
std::vector<JpegSegment> AppSegments(const std::vector<uint8_t>& jpeg) {
  std::vector<JpegSegment> segments;
  size_t at = 2;  // after SOI
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xff) {
    const int code = jpeg[at + 1];
    if (code == 0xda) break;  // start of scan
    const size_t length = (size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
    if (length < 2 || at + 2 + length > jpeg.size()) break;
    if (code >= 0xe0 && code <= 0xef) {
      segments.push_back(
          {code, std::vector<uint8_t>(jpeg.begin() + at + 4, jpeg.begin() + at + 2 + length)});
    }
    at += 2 + length;
  }
  return segments;
}

}  // namespace halcyra::converter::testing
