/*
 * Writes the output through a temporary file whose naming, creation and rename are left to
 * HiddenNeighbour; this class turns that file's descriptor into a stdio stream and reports
 * failures as ConvertError. Commit flushes and closes the stream before renaming, so every
 * buffered byte has been handed to the file before it takes the final name.
 */
#include "write/temp_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "convert_error.h"
#include "neighbour_file/platform_file.h"

namespace halcyra::converter {
namespace {

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

TempOutput::TempOutput(const std::filesystem::path& final_path)
    : final_path_(final_path), temporary_(neighbour_file::TextOf(final_path)) {
  const int fd = temporary_.Make();
  if (fd < 0) {
    throw ConvertError("cannot write to the folder " + temporary_.folder() + ": " + Reason(errno));
  }
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    // The stream was never made, so the descriptor is closed directly.
    close(fd);
    throw ConvertError("cannot write " + temporary_.path() + ": " + Reason(error));
  }
}

TempOutput::~TempOutput() {
  if (file_ != nullptr) std::fclose(file_);
}

void TempOutput::Commit() {
  const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  // Saved before fclose, which may change errno.
  const int write_error = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed) {
    throw ConvertError("cannot write " + neighbour_file::TextOf(final_path_) + ": " +
                       Reason(write_error));
  }
  // file_ is already null here, so after a failed rename the destructor has no stream left to
  // close.
  if (!temporary_.Rename()) {
    throw ConvertError("cannot create " + neighbour_file::TextOf(final_path_) + ": " +
                       Reason(errno));
  }
}

}  // namespace halcyra::converter
