#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "split_error.h"

namespace halcyra::splitter {

InputFile::InputFile(const std::string& path) : path_(path) {
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
  tif_ = TIFFOpenExt(path_.c_str(), "rhm", options);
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
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd_, static_cast<char*>(buffer) + done, size - done,
                              static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace halcyra::splitter
