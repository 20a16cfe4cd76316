#include "libtiff_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace halcyra::splitter {
namespace {

void Remember(std::string* slot, const char* module, const char* fmt, va_list ap) {
  if (!slot->empty()) return;
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  std::string message = text;
  if (module != nullptr && *module != '\0' && message.find(module) == std::string::npos) {
    message = std::string(module) + ": " + message;
  }
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  *slot = message;
}

}  // namespace

int LibtiffMessages::OnError(TIFF*, void* user_data, const char* module, const char* fmt,
                             va_list ap) {
  Remember(&static_cast<LibtiffMessages*>(user_data)->first_error_, module, fmt, ap);
  return 1;
}

int LibtiffMessages::OnWarning(TIFF*, void* user_data, const char* module, const char* fmt,
                               va_list ap) {
  Remember(&static_cast<LibtiffMessages*>(user_data)->first_warning_, module, fmt, ap);
  return 1;
}

TIFFOpenOptions* LibtiffMessages::NewOpenOptions() {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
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
  if (!first_warning_.empty()) return fallback + " (" + first_warning_ + ")";
  return fallback;
}

}  // namespace halcyra::splitter
