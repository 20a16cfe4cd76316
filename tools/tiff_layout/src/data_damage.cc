#include "tiff_layout/data_damage.h"

#include <array>
#include <string_view>

namespace halcyra::tiff_layout {
namespace {

bool HasAny(const std::string& message, const auto& fragments) {
  for (const std::string_view fragment : fragments) {
    if (message.find(fragment) != std::string::npos) return true;
  }
  return false;
}

// Errors about memory say nothing of the data; the decode that needed it fails anyway.
constexpr std::array<std::string_view, 5> kMemoryErrors = {
    "Memory allocation", "Out of memory", "allocate memory", "No space for", "exceeds limit"};

// libtiff 4.5's decoding warnings that tell of missing or garbled data: the fax decoders, libjpeg
// (through the JPEG codec), PackBits, JBIG and PixarLog.
constexpr std::array<std::string_view, 11> kDamageWarnings = {
    "Premature EOL",                  // a fax line shorter than the page
    "Line length mismatch",           // a fax line longer than the page
    "Premature EOF",                  // fax data ending within a line
    "Premature end",                  // libjpeg: the JPEG data ends early
    "Corrupt JPEG data",              // libjpeg: bad Huffman code, data segment cut short, ...
    "Improper JPEG strip/tile size",  // the JPEG data holds fewer rows than the strip
    "too many scanlines",             // libjpeg ran out of rows
    "lack of data",                   // PackBits
    "Not enough data",
    "Only decoded",    // JBIG
    "data truncated",  // PixarLog
};

}  // namespace

bool TellsOfDamage(bool error, const std::string& message) {
  if (error) return !HasAny(message, kMemoryErrors);
  // Junk after the last scan, before the end marker: every row was decoded.
  if (message.find("extraneous bytes before marker 0xd9") != std::string::npos) return false;
  return HasAny(message, kDamageWarnings);
}

std::string DamagedDataReason(const std::string& what) {
  return "the page's data is damaged: " + what;
}

void DamageWatch::Hear(bool error, const std::string& message) {
  if (listening_ && damage_.empty() && TellsOfDamage(error, message)) damage_ = message;
}

DamageWatch::Scope::Scope(DamageWatch* watch) : watch_(watch) {
  if (watch_ == nullptr) return;
  was_listening_ = watch_->listening_;
  was_damage_ = watch_->damage_;
  watch_->listening_ = true;
  watch_->damage_.clear();
}

DamageWatch::Scope::~Scope() {
  if (watch_ == nullptr) return;
  watch_->listening_ = was_listening_;
  watch_->damage_ = was_damage_;
}

const std::string& DamageWatch::Scope::damage() const {
  static const std::string kNone;
  return watch_ == nullptr ? kNone : watch_->damage_;
}

}  // namespace halcyra::tiff_layout
