/*
 * Opens a TIFF from a path or from memory with libtiff error and warning handlers that write into
 * a shared State rather than stderr. The handlers keep the first error and the first warning, and
 * pass every message to a DamageWatch. Fail turns these into a ConvertError: reported data damage
 * comes first, then the first error, then the first warning. Memory files use callbacks that read
 * from the caller's buffer, with State holding the position. messages and RestoreMessages let
 * optional reading undo the messages it caused.
 */
#include "read/tiff_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "convert_error.h"
#include "neighbour_file/platform_file.h"
#include "tiff_layout/open_file.h"

namespace halcyra::converter {

// Held by TiffFile through a unique_ptr, so the address given to libtiff as handler and client
// data stays fixed when the TiffFile is moved.
struct TiffFile::State {
  std::string first_error;
  std::string first_warning;  // only to explain a failure libtiff gave no error for
  tiff_layout::DamageWatch damage;
  // Memory source, used by the fuzzer and unit tests.
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;
};

namespace {

using State = TiffFile::State;

// libtiff's message, after the name of the part of libtiff that gave it. Some messages name the
// file's path there instead, which the line that tells of them names already.
std::string Format(TIFF* tif, const char* module, const char* fmt, va_list ap) {
  // A module that equals the file's name is dropped, since the message would only repeat the path.
  if (tif != nullptr && module != nullptr && std::strcmp(module, TIFFFileName(tif)) == 0) {
    module = nullptr;
  }
  char text[512];
  // Text beyond 511 characters is cut off.
  std::vsnprintf(text, sizeof text, fmt, ap);
  std::string message = text;
  // The module is prefixed only when the text does not already contain it.
  if (module != nullptr && std::strstr(text, module) == nullptr) {
    message = std::string(module) + ": " + message;
  }
  return message;
}

void Remember(std::string* slot, const std::string& message) {
  // Only the first message of each kind is kept; later ones never replace it.
  if (slot->empty()) *slot = message;
}

int OnError(TIFF* tif, void* user_data, const char* module, const char* fmt, va_list ap) {
  auto* state = static_cast<State*>(user_data);
  const std::string message = Format(tif, module, fmt, ap);
  Remember(&state->first_error, message);
  // Errors are passed as true and warnings as false, so DamageWatch can tell them apart.
  state->damage.Hear(true, message);
  return 1;
}

int OnWarning(TIFF* tif, void* user_data, const char* module, const char* fmt, va_list ap) {
  auto* state = static_cast<State*>(user_data);
  const std::string message = Format(tif, module, fmt, ap);
  Remember(&state->first_warning, message);
  state->damage.Hear(false, message);
  return 1;
}

tmsize_t MemRead(thandle_t handle, void* buffer, tmsize_t size) {
  auto* state = static_cast<State*>(handle);
  // Reads at or past the end return 0 bytes; otherwise the count is clamped to what remains.
  if (size <= 0 || state->position >= state->size) return 0;
  const uint64_t count =
      std::min<uint64_t>(static_cast<uint64_t>(size), state->size - state->position);
  std::memcpy(buffer, state->data + state->position, count);
  state->position += count;
  return static_cast<tmsize_t>(count);
}

// Writes always fail.
tmsize_t MemWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t MemSeek(thandle_t handle, toff_t offset, int whence) {
  auto* state = static_cast<State*>(handle);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = state->position;
  if (whence == SEEK_END) base = state->size;
  state->position = base + offset;
  return state->position;
}

int MemClose(thandle_t) { return 0; }

toff_t MemSize(thandle_t handle) { return static_cast<State*>(handle)->size; }

// Hands libtiff the caller's buffer itself as the mapped file, without copying it.
int MemMap(thandle_t handle, void** base, toff_t* size) {
  auto* state = static_cast<State*>(handle);
  *base = const_cast<uint8_t*>(state->data);
  *size = state->size;
  return 1;
}

void MemUnmap(thandle_t, void*, toff_t) {}

}  // namespace

TIFFOpenOptions* TiffFile::NewOptions(State* state) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  // Each single libtiff allocation is capped at kMaxSingleAllocation; larger requests fail.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, state);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, state);
  return options;
}

TiffFile::TiffFile(std::unique_ptr<State> state, TIFF* tif, uint64_t file_size)
    : state_(std::move(state)), tif_(tif), file_size_(file_size) {}

TiffFile::TiffFile(TiffFile&& other) noexcept
    : state_(std::move(other.state_)), tif_(other.tif_), file_size_(other.file_size_) {
  // The moved-from file no longer closes the TIFF in its destructor.
  other.tif_ = nullptr;
}

TiffFile::~TiffFile() {
  if (tif_ != nullptr) TIFFClose(tif_);
}

TiffFile TiffFile::OpenPath(const std::string& path) {
  auto state = std::make_unique<State>();
  TIFFOpenOptions* options = NewOptions(state.get());
  // No memory mapping: mapped pages would count against the memory the page may use.
  TIFF* tif = tiff_layout::OpenTiffFile(path, "rm", options);
  TIFFOpenOptionsFree(options);
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(neighbour_file::PathOf(path), error);
  // If the size cannot be read, it is left as 0.
  const uint64_t size = error ? 0 : static_cast<uint64_t>(bytes);
  TiffFile file(std::move(state), tif, size);
  // The TiffFile is built first so that Fail can use the messages the handlers stored while
  // opening.
  if (tif == nullptr) file.Fail("cannot read the first page's directory");
  return file;
}

TiffFile TiffFile::OpenMemory(const uint8_t* data, size_t size) {
  auto state = std::make_unique<State>();
  state->data = data;
  state->size = size;
  TIFFOpenOptions* options = NewOptions(state.get());
  TIFF* tif = TIFFClientOpenExt("memory", "r", state.get(), MemRead, MemWrite, MemSeek, MemClose,
                                MemSize, MemMap, MemUnmap, options);
  TIFFOpenOptionsFree(options);
  TiffFile file(std::move(state), tif, size);
  if (tif == nullptr) file.Fail("cannot read the first page's directory");
  return file;
}

void TiffFile::Fail(const std::string& what) const {
  // Damage takes precedence only while a Decoding scope is listening.
  if (state_->damage.listening() && !state_->damage.damage().empty()) {
    throw ConvertError(tiff_layout::DamagedDataReason(state_->damage.damage()));
  }
  const std::string& detail =
      state_->first_error.empty() ? state_->first_warning : state_->first_error;
  if (detail.empty()) throw ConvertError(what);
  throw ConvertError(what + " (" + detail + ")");
}

tiff_layout::DamageWatch* TiffFile::damage_watch() const { return &state_->damage; }

void TiffFile::Decoding::Check() const {
  if (!scope_.damage().empty()) {
    throw ConvertError(tiff_layout::DamagedDataReason(scope_.damage()));
  }
}

TiffFile::Messages TiffFile::messages() const {
  return {state_->first_error, state_->first_warning};
}

void TiffFile::RestoreMessages(const Messages& messages) const {
  state_->first_error = messages.error;
  state_->first_warning = messages.warning;
}

}  // namespace halcyra::converter
