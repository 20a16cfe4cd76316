/*
 * Wraps libjpeg compression as a RowWriter: Start configures and begins a page, WriteRow feeds one
 * scanline, and Finish completes it. libjpeg reports fatal errors through error_exit, which
 * formats the message and longjmps back to the setjmp that each public method sets first, where
 * the error becomes a ConvertError. Output goes to a FILE or, when none is given, to a custom
 * destination that copies its 64 KiB buffer into a growing vector each time the buffer fills.
 */
#include "write/jpeg_sink.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <string>

#include "convert_error.h"

namespace halcyra::converter {

// jpeg_mem_dest is not used: after it grows its buffer, the pointer it handed
// out is stale until compression finishes, so a failed page cannot be freed.
struct MemoryDestination {
  // Kept first: the callbacks turn cinfo->dest, which points at this member, back into the
  // MemoryDestination.
  jpeg_destination_mgr manager{};
  std::vector<uint8_t> bytes;
  JOCTET buffer[65536];
};

struct JpegSink::State {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  std::unique_ptr<MemoryDestination> memory;
};

namespace {

void StartMemory(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = sizeof destination->buffer;
}

// Called by libjpeg when the buffer is full: appends all of it and starts the buffer over;
// returning TRUE means the encoder never suspends.
boolean FlushMemory(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  destination->bytes.insert(destination->bytes.end(), destination->buffer,
                            destination->buffer + sizeof destination->buffer);
  StartMemory(cinfo);
  return TRUE;
}

// At the end only the used part is appended: with 1000 bytes still free, 65536 − 1000 = 64536
// bytes go into the vector.
void FinishMemory(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  const size_t used = sizeof destination->buffer - destination->manager.free_in_buffer;
  destination->bytes.insert(destination->bytes.end(), destination->buffer,
                            destination->buffer + used);
}

// client_data points at the State (set in the constructor), so the message lands where Throw reads
// it; the longjmp then returns to the setjmp in whichever method called into libjpeg.
void OnError(j_common_ptr cinfo) {
  auto* state = static_cast<JpegSink::State*>(cinfo->client_data);
  cinfo->err->format_message(cinfo, state->message);
  std::longjmp(state->jump, 1);
}

// Warnings and trace messages are dropped rather than printed.
void Silently(j_common_ptr) {}

// Luma's sampling factors; chroma stays at one sample per block (libjpeg's defaults).
void SetSubsampling(jpeg_compress_struct& cinfo, Subsampling subsampling, int quality) {
  if (subsampling == Subsampling::kAuto) {
    // For example, quality 92 chooses 4:4:4 (1×1 luma) and quality 85 chooses 4:2:0 (2×2).
    subsampling = quality >= 90 ? Subsampling::k444 : Subsampling::k420;
  }
  // 2×2 gives 4:2:0; k422 keeps horizontal 2 with vertical 1.
  int h = 2, v = 2;
  if (subsampling == Subsampling::k444) h = v = 1;
  if (subsampling == Subsampling::k422) v = 1;
  cinfo.comp_info[0].h_samp_factor = h;
  cinfo.comp_info[0].v_samp_factor = v;
}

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
    s.memory = std::make_unique<MemoryDestination>();
    s.memory->manager.init_destination = StartMemory;
    s.memory->manager.empty_output_buffer = FlushMemory;
    s.memory->manager.term_destination = FinishMemory;
    s.cinfo.dest = &s.memory->manager;
  }
}

JpegSink::~JpegSink() { jpeg_destroy_compress(&state_->cinfo); }

void JpegSink::Start(const JpegSettings& settings) {
  State& s = *state_;
  // Each method sets its own jump point, because a longjmp may only return into a frame that is
  // still running.
  if (setjmp(s.jump)) Throw(s);
  s.cinfo.image_width = settings.width;
  s.cinfo.image_height = settings.height;
  s.cinfo.input_components = settings.components;
  s.cinfo.in_color_space = settings.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // jpeg_set_defaults resets sampling and coding choices, so it follows the colour space and comes
  // before every setting that tunes them.
  jpeg_set_defaults(&s.cinfo);
  jpeg_set_quality(&s.cinfo, settings.quality, TRUE);
  if (settings.components == 3) SetSubsampling(s.cinfo, settings.subsampling, settings.quality);
  if (settings.optimize_coding) s.cinfo.optimize_coding = TRUE;
  if (settings.progressive) jpeg_simple_progression(&s.cinfo);
  s.cinfo.dct_method = JDCT_ISLOW;  // SIMD in libjpeg-turbo, and exact
  s.cinfo.write_JFIF_header = TRUE;
  s.cinfo.density_unit = static_cast<UINT8>(settings.density.unit);
  s.cinfo.X_density = settings.density.x;
  s.cinfo.Y_density = settings.density.y;
  // Markers must be written after jpeg_start_compress and before the first scanline, which places
  // them after the JFIF header.
  jpeg_start_compress(&s.cinfo, TRUE);
  for (const JpegMarker& marker : settings.markers) {
    if (marker.bytes.size() > kMaxMarkerBytes) continue;
    jpeg_write_marker(&s.cinfo, marker.code, marker.bytes.data(),
                      static_cast<unsigned int>(marker.bytes.size()));
  }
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

// Returns a copy of the bytes; empty when the sink writes to a file.
std::vector<uint8_t> JpegSink::memory_output() const {
  if (state_->memory == nullptr) return {};
  return state_->memory->bytes;
}

}  // namespace halcyra::converter
