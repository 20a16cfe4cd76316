/*
 * Converts one TIFF file into a JPEG beside it. ConvertFile checks the input with plain messages
 * first, refuses an output that is the input itself, and opens the TIFF. It then encodes either
 * straight into a temporary output or, under a size cap, in memory through EncodePageCapped before
 * writing the chosen bytes. Commit is reached only after every step before it has succeeded.
 */
#include "convert_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cli.h"
#include "convert_error.h"
#include "encode_page.h"
#include "metadata/metadata_module.h"
#include "neighbour_file/platform_file.h"
#include "read/tiff_file.h"
#include "read/tiff_header.h"
#include "write/jpeg_sink.h"
#include "write/output_path.h"
#include "write/temp_output.h"

namespace halcyra::converter {
namespace {

namespace fs = std::filesystem;

void CheckInput(const fs::path& input) {
  std::error_code error;
  const fs::file_status status = fs::status(input, error);
  // Tested before `error`, so a missing file gets its own message whatever the error code holds.
  if (status.type() == fs::file_type::not_found) throw ConvertError("no such file");
  if (error) throw ConvertError("cannot open: " + error.message());
  if (status.type() == fs::file_type::directory) throw ConvertError("is a directory, not a file");
  if (status.type() != fs::file_type::regular) throw ConvertError("not a regular file");
  std::ifstream stream(input, std::ios::binary);
  if (!stream) throw ConvertError(std::string("cannot open: ") + std::strerror(errno));
  // A short file may yield fewer than kTiffHeaderBytes, so gcount passes how many bytes really
  // arrived, along with the file's size.
  uint8_t head[kTiffHeaderBytes] = {};
  stream.read(reinterpret_cast<char*>(head), sizeof head);
  CheckTiffHeader(head, static_cast<size_t>(stream.gcount()), fs::file_size(input, error));
}

void WriteAll(const std::vector<uint8_t>& bytes, FILE* file) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    throw ConvertError(std::string("cannot write the JPEG: ") + std::strerror(errno));
  }
}

// Rounds up: 1 byte is 1 KB, 1024 bytes is 1 KB, and 1025 bytes is 2 KB.
uint64_t KilobytesUp(uint64_t bytes) { return (bytes + kCapUnit - 1) / kCapUnit; }

}  // namespace

// For 216065 bytes and a cap of 153600, this gives 212 KB and 150 KB.
std::string OverCapWarning(uint64_t bytes, uint64_t cap) {
  return std::to_string(KilobytesUp(bytes)) + " KB at quality 1, over the " +
         std::to_string(cap / kCapUnit) + " KB cap";
}

std::string ConvertFile(const std::string& input, const EncodeOptions& options) {
  const fs::path input_path = neighbour_file::PathOf(input);
  CheckInput(input_path);
  const fs::path output = OutputPathFor(input_path);
  std::error_code error;
  // On an error, exists gives false and the test is skipped. equivalent also catches an output
  // that reaches the input under another name, such as a second name of the same file.
  if (fs::exists(output, error) && fs::equivalent(input_path, output, error)) {
    throw ConvertError("the output " + neighbour_file::TextOf(output) + " would replace the input");
  }
  const TiffFile tiff = TiffFile::OpenPath(input);
  // Run by the job, the output's folder is the job's private one.
  SetModuleScratchFolder(fs::absolute(output, error).parent_path());
  TempOutput temp(output);
  std::string warning;
  if (options.max_bytes > 0) {
    const CappedJpeg jpeg = EncodePageCapped(tiff, options, &warning);
    WriteAll(jpeg.bytes, temp.file());
    if (jpeg.over) {
      // A metadata warning and the cap warning are joined with "; ".
      if (!warning.empty()) warning += "; ";
      warning += OverCapWarning(jpeg.bytes.size(), options.max_bytes);
    }
  } else {
    JpegSink sink(temp.file());
    EncodePage(tiff, options, sink, &warning);
  }
  temp.Commit();
  return warning;
}

}  // namespace halcyra::converter
