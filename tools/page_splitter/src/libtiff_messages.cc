/*
 * Collects libtiff's errors and warnings for one open file through per-file handlers placed in the
 * open options. Each message is formatted into one line; the first error and the first warning are
 * kept until Clear, and every message also goes to the damage watch. Reason then chooses the line
 * to report for a failed page.
 */
#include "libtiff_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace halcyra::splitter {
namespace {

// libtiff's message, after the name of the part of libtiff that gave it. Some messages name the
// file's path there instead, which the line that tells of them names already.
std::string Format(TIFF* tif, const char* module, const char* fmt, va_list ap) {
  // When libtiff passes the file's own name as module, it is dropped so the line does not repeat
  // the path.
  if (tif != nullptr && module != nullptr && std::strcmp(module, TIFFFileName(tif)) == 0) {
    module = nullptr;
  }
  char text[512];
  // vsnprintf cuts longer text to 511 characters plus the terminator.
  std::vsnprintf(text, sizeof text, fmt, ap);
  std::string message = text;
  // The module is prefixed only when the text does not already contain it, so a message already
  // naming its module gets no second copy.
  if (module != nullptr && *module != '\0' && message.find(module) == std::string::npos) {
    message = std::string(module) + ": " + message;
  }
  // Newlines become spaces so that the reason stays one line.
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return message;
}

// Only the first message since Clear is kept; later ones leave the slot as it is.
void Remember(std::string* slot, const std::string& message) {
  if (slot->empty()) *slot = message;
}

}  // namespace

int LibtiffMessages::OnError(TIFF* tif, void* user_data, const char* module, const char* fmt,
                             va_list ap) {
  auto* messages = static_cast<LibtiffMessages*>(user_data);
  const std::string message = Format(tif, module, fmt, ap);
  Remember(&messages->first_error_, message);
  // true marks an error, false a warning.
  messages->damage_.Hear(true, message);
  return 1;
}

int LibtiffMessages::OnWarning(TIFF* tif, void* user_data, const char* module, const char* fmt,
                               va_list ap) {
  auto* messages = static_cast<LibtiffMessages*>(user_data);
  const std::string message = Format(tif, module, fmt, ap);
  Remember(&messages->first_warning_, message);
  messages->damage_.Hear(false, message);
  return 1;
}

TIFFOpenOptions* LibtiffMessages::NewOpenOptions() {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  // Caps each single libtiff allocation at kMaxSingleAllocation, 256 MiB.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, this);
  return options;
}

void LibtiffMessages::Clear() {
  first_error_.clear();
  first_warning_.clear();
}

std::string LibtiffMessages::Reason(const std::string& fallback) const {
  if (!first_error_.empty()) return first_error_;
  // A warning is only added in parentheses after the fallback, while an error replaces it: "not a
  // TIFF file (…)".
  if (!first_warning_.empty()) return fallback + " (" + first_warning_ + ")";
  return fallback;
}

}  // namespace halcyra::splitter
