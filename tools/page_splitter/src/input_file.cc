#include "input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "neighbour_file/platform_file.h"
#include "split_error.h"
#include "tiff_layout/open_file.h"

namespace halcyra::splitter {

InputFile::InputFile(const std::string& path) : path_(path) {
  fd_ = neighbour_file::OpenForReading(path.c_str());
  if (fd_ < 0) throw SplitError(std::string("cannot open the file: ") + std::strerror(errno));
  struct stat info {};
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd_);
    throw SplitError("not a regular file");
  }
  size_ = static_cast<uint64_t>(info.st_size);
  try {
    OpenTiff();
  } catch (...) {
    close(fd_);
    throw;
  }
}

InputFile::~InputFile() {
  if (tif_ != nullptr) TIFFClose(tif_);
  if (fd_ >= 0) close(fd_);
}

void InputFile::OpenTiff() {
  messages_.Clear();
  TIFFOpenOptions* options = messages_.NewOpenOptions();
  // "h": header only, every page is read by its own offset; "m": no mapping, so a file that
  // shrinks under us gives read errors, not a crash.
  tif_ = tiff_layout::OpenTiffFile(path_, "rhm", options);
  TIFFOpenOptionsFree(options);
  if (tif_ == nullptr) throw SplitError(messages_.Reason("not a TIFF file"));
}

void InputFile::Reopen() {
  TIFFClose(tif_);
  tif_ = nullptr;
  OpenTiff();
}

bool InputFile::Read(uint64_t offset, void* buffer, size_t size) const {
  if (offset > size_ || size > size_ - offset) return false;
  return neighbour_file::ReadAt(fd_, offset, buffer, size);
}

}  // namespace halcyra::splitter
