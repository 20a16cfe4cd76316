/*
 * Writes the output under a hidden temporary name in the output's own folder and, on Commit,
 * renames it over the final path, so a run that fails leaves no partial file. The constructor
 * creates the temporary file and opens it as a stdio stream. Commit flushes, closes and renames
 * it, then clears temp_path_. The destructor closes whatever stream is still open and unlinks
 * temp_path_ unless it was cleared.
 */
#include "temp_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "convert_error.h"

namespace halcyra::converter {
namespace {

std::string Reason(int error) { return std::strerror(error); }

// umask can only be read by setting it, so the mask is set to zero and put straight back; with a
// mask of 022 the result is 0644, the mode an ordinary create would give.
mode_t DefaultFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TempOutput::TempOutput(const std::filesystem::path& final_path) : final_path_(final_path) {
  const std::filesystem::path folder =
      final_path.has_parent_path() ? final_path.parent_path() : std::filesystem::path(".");
  // Short and hidden, and nothing of the output's name: an output whose name is as long as the
  // file system allows still has room for its temporary neighbour.
  std::string name = folder.string();
  name.append("/.hcXXXXXX");
  // mkstemp replaces the six X's in `name` in place and creates the file with owner-only
  // permissions.
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    throw ConvertError("cannot write to the folder " + folder.string() + ": " + Reason(errno));
  }
  temp_path_ = name;
  // Widens mkstemp's owner-only mode to the mode a plain fopen would have given the output.
  fchmod(fd, DefaultFileMode());
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    close(fd);
    unlink(temp_path_.c_str());
    throw ConvertError("cannot write " + temp_path_.string() + ": " + Reason(error));
  }
}

TempOutput::~TempOutput() {
  if (file_ != nullptr) std::fclose(file_);
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
}

void TempOutput::Commit() {
  const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  // Saved before fclose, which may change errno.
  const int write_error = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed) {
    throw ConvertError("cannot write " + final_path_.string() + ": " + Reason(write_error));
  }
  // The temporary file sits in the same folder, so rename replaces any file already at the final
  // path in one step.
  if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    throw ConvertError("cannot create " + final_path_.string() + ": " + Reason(errno));
  }
  // Cleared so that the destructor no longer unlinks the temporary path, which is now the output.
  temp_path_.clear();
}

}  // namespace halcyra::converter
