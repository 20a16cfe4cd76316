#pragma once

#include <tiffio.h>

#include <string>

#include "tiff_layout/data_damage.h"

namespace halcyra::splitter {

// libtiff's messages about one open file, kept instead of printed: the program only ever says
// one line per page, and only when that page fails.
class LibtiffMessages {
 public:
  // Options that send this file's errors and warnings here and cap single allocations.
  // The caller frees them after opening.
  TIFFOpenOptions* NewOpenOptions();

  void Clear();
  // The first error since Clear, else the first warning, else `fallback`; one line.
  std::string Reason(const std::string& fallback) const;
  bool HasError() const { return !first_error_.empty(); }
  // Hears every message too, for the complaints of damaged data while pixels are decoded.
  tiff_layout::DamageWatch* damage_watch() { return &damage_; }

 private:
  static int OnError(TIFF*, void* user_data, const char* module, const char* fmt, va_list ap);
  static int OnWarning(TIFF*, void* user_data, const char* module, const char* fmt, va_list ap);

  std::string first_error_;
  std::string first_warning_;
  tiff_layout::DamageWatch damage_;
};

// Largest single allocation libtiff may make for us; a page that needs more is refused.
inline constexpr tmsize_t kMaxSingleAllocation = tmsize_t{256} << 20;

}  // namespace halcyra::splitter
