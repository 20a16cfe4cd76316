/*
 * Wraps a libjpeg compressor that writes either to a stdio FILE or, when given null, to a buffer
 * that libjpeg grows in memory. The constructor installs an error handler that formats libjpeg's
 * message into State and longjmps back to the setjmp taken at the top of Start, WriteRow and
 * Finish, each of which turns it into a ConvertError; warnings are dropped. Calls go Start once,
 * WriteRow once per row from top to bottom, then Finish, after which memory_output copies the
 * in-memory file.
 */
#include "jpeg_sink.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <string>

#include "convert_error.h"

namespace halcyra::converter {

// Held through state_, so its address stays fixed while cinfo.client_data and the memory
// destination keep pointers into it.
struct JpegSink::State {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  // Set and grown by jpeg_mem_dest's manager; freed only by the destructor.
  unsigned char* memory = nullptr;
  unsigned long memory_size = 0;  // NOLINT(runtime/int): libjpeg's type
};

namespace {

// libjpeg requires error_exit not to return, so it jumps to the setjmp of whichever method is
// running.
void OnError(j_common_ptr cinfo) {
  auto* state = static_cast<JpegSink::State*>(cinfo->client_data);
  cinfo->err->format_message(cinfo, state->message);
  std::longjmp(state->jump, 1);
}

// Drops warnings and trace messages instead of printing them to stderr.
void Silently(j_common_ptr) {}

[[noreturn]] void Throw(const JpegSink::State& state) {
  throw ConvertError(std::string("JPEG encoder failed: ") + state.message);
}

}  // namespace

JpegSink::JpegSink(FILE* file) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.cinfo.err = jpeg_std_error(&s.errors);
  s.errors.error_exit = OnError;
  s.errors.output_message = Silently;
  s.cinfo.client_data = &s;
  jpeg_create_compress(&s.cinfo);
  if (file != nullptr) {
    jpeg_stdio_dest(&s.cinfo, file);
  } else {
    jpeg_mem_dest(&s.cinfo, &s.memory, &s.memory_size);
  }
}

JpegSink::~JpegSink() {
  jpeg_destroy_compress(&state_->cinfo);
  // The memory destination allocates with malloc and leaves the buffer to the caller; free of null
  // is a no-op for a file sink.
  std::free(state_->memory);
}

void JpegSink::Start(const JpegSettings& settings) {
  State& s = *state_;
  // The setjmp must sit in the frame that calls libjpeg, because jumping into a frame that has
  // returned is undefined, so each entry point takes its own.
  if (setjmp(s.jump)) Throw(s);
  s.cinfo.image_width = settings.width;
  s.cinfo.image_height = settings.height;
  s.cinfo.input_components = settings.components;
  // Any count other than 1 is described as RGB.
  s.cinfo.in_color_space = settings.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // jpeg_set_defaults picks its tables from in_color_space, so it must follow it, and quality must
  // follow the defaults.
  jpeg_set_defaults(&s.cinfo);
  jpeg_set_quality(&s.cinfo, settings.quality, TRUE);
  s.cinfo.dct_method = JDCT_ISLOW;  // SIMD in libjpeg-turbo, and exact
  s.cinfo.write_JFIF_header = TRUE;
  s.cinfo.density_unit = static_cast<UINT8>(settings.density.unit);
  s.cinfo.X_density = settings.density.x;
  s.cinfo.Y_density = settings.density.y;
  // The ICC profile can only be written after jpeg_start_compress and before the first scanline,
  // so Start must precede WriteRow.
  jpeg_start_compress(&s.cinfo, TRUE);
  if (!settings.icc.empty()) {
    jpeg_write_icc_profile(&s.cinfo, settings.icc.data(),
                           static_cast<unsigned int>(settings.icc.size()));
  }
}

void JpegSink::WriteRow(const uint8_t* row) {
  State& s = *state_;
  if (setjmp(s.jump)) Throw(s);
  JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
  jpeg_write_scanlines(&s.cinfo, rows, 1);
}

void JpegSink::Finish() {
  State& s = *state_;
  if (setjmp(s.jump)) Throw(s);
  jpeg_finish_compress(&s.cinfo);
}

// Empty for a file sink; the copy is complete only after Finish.
std::vector<uint8_t> JpegSink::memory_output() const {
  if (state_->memory == nullptr) return {};
  return std::vector<uint8_t>(state_->memory, state_->memory + state_->memory_size);
}

}  // namespace halcyra::converter
