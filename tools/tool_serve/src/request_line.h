#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halcyra::serve {

// One request to a serving tool is one line: its fields separated by single spaces, each field's
// bytes below '!', '%' and from DEL up written as %XX (two upper-case hex digits), so that any
// path fits a line and a line never holds a control byte.
std::string EncodeRequest(const std::vector<std::string>& fields);
// The fields of a line (without its newline); nullopt for a line that is not one
// EncodeRequest writes: an empty line or field, a bad escape, a raw byte that needs one.
std::optional<std::vector<std::string>> DecodeRequest(std::string_view line);

}  // namespace halcyra::serve
