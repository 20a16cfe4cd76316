#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace halcyra::converter::testing {

// What exiftool reads from a file: tags keyed "Group:Name" (family 1 groups,
// e.g. "IFD0:Make", "XMP-dc:Title"), raw values (-n), lists joined with "|".
// Duplicates are not hidden (-a); of a tag twice in one group, the last counts.
struct ExiftoolTags {
  bool ok = false;
  std::string error;
  std::map<std::string, std::string> tags;

  bool Has(const std::string& key) const { return tags.count(key) != 0; }
  std::string Get(const std::string& key) const {
    const auto it = tags.find(key);
    return it == tags.end() ? std::string() : it->second;
  }
  // Keys of the given group ("IFD0", "ExifIFD", ...).
  std::vector<std::string> InGroup(const std::string& group) const;
};

bool ExiftoolAvailable();
ExiftoolTags ReadWithExiftool(const std::filesystem::path& file);

// The APPn segments before a JPEG's first scan: marker code and the bytes
// after the length field.
struct JpegSegment {
  int code = 0;
  std::vector<uint8_t> bytes;
  bool StartsWith(const std::string& prefix) const;
};
std::vector<JpegSegment> AppSegments(const std::vector<uint8_t>& jpeg);

}  // namespace halcyra::converter::testing
