/*
 * Runs libtiff on a hidden temporary file through our own read, write, seek and size callbacks,
 * which share the Io record, so the errno of the first failed or short write is kept there. The
 * constructor creates the temporary file and opens libtiff on it. Callers write through tif(),
 * call Fail when a step fails, and end with Commit, which closes, checks and renames. Fail reports
 * a recorded system error before libtiff's message.
 */
#include "page_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "split_error.h"

namespace halcyra::splitter {
namespace {

using Io = PageOutput::Io;

// Loops until `size` bytes arrive, retrying on EINTR; end of file or an error stops it early, and
// libtiff gets the short count.
tmsize_t IoRead(thandle_t handle, void* buffer, tmsize_t size) {
  const int fd = static_cast<Io*>(handle)->fd;
  tmsize_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, static_cast<char*>(buffer) + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  return done;
}

tmsize_t IoWrite(thandle_t handle, void* buffer, tmsize_t size) {
  Io* io = static_cast<Io*>(handle);
  tmsize_t done = 0;
  while (done < size) {
    const ssize_t put = write(io->fd, static_cast<const char*>(buffer) + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // Only the first failure is kept; a write that puts nothing without an errno is recorded as
      // ENOSPC, so Fail still has a reason.
      if (io->write_error == 0) io->write_error = put < 0 ? errno : ENOSPC;
      return -1;
    }
    done += put;
  }
  return done;
}

toff_t IoSeek(thandle_t handle, toff_t offset, int whence) {
  const off_t at = lseek(static_cast<Io*>(handle)->fd, static_cast<off_t>(offset), whence);
  return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

int IoClose(thandle_t) { return 0; }  // the descriptor is closed (and checked) by Commit

toff_t IoSize(thandle_t handle) {
  struct stat info {};
  if (fstat(static_cast<Io*>(handle)->fd, &info) != 0) return 0;
  return static_cast<toff_t>(info.st_size);
}

// Reporting no mapping makes libtiff use the read and seek functions instead.
int IoMap(thandle_t, void**, toff_t*) { return 0; }
void IoUnmap(thandle_t, void*, toff_t) {}

}  // namespace

PageOutput::PageOutput(const std::string& final_path, const char* mode)
    : final_path_(final_path), temporary_(final_path) {
  const int fd = temporary_.Make();
  if (fd < 0) {
    throw SplitError("cannot write to the folder " + temporary_.folder() + ": " +
                     std::strerror(errno));
  }
  io_.fd = fd;
  TIFFOpenOptions* options = messages_.NewOpenOptions();
  // The handle is &io_, so every callback works on this object's descriptor and error record.
  tif_ = TIFFClientOpenExt(final_path.c_str(), mode, &io_, IoRead, IoWrite, IoSeek, IoClose, IoSize,
                           IoMap, IoUnmap, options);
  TIFFOpenOptionsFree(options);
  if (tif_ == nullptr) {
    // The destructor does not run for a constructor that throws (the temporary file still goes
    // with its member).
    const std::string reason = messages_.Reason("cannot start " + final_path);
    close(fd);
    throw SplitError(reason);
  }
}

PageOutput::~PageOutput() {
  if (tif_ != nullptr) TIFFClose(tif_);
  if (io_.fd >= 0) close(io_.fd);
}

void PageOutput::Fail(const std::string& what) const {
  if (io_.write_error != 0) {
    throw SplitError("cannot write " + final_path_ + ": " + std::strerror(io_.write_error));
  }
  throw SplitError(messages_.Reason(what));
}

void PageOutput::Commit() {
  // TIFFClose writes whatever is still pending; our write function records any failure.
  TIFFClose(tif_);
  tif_ = nullptr;
  if (io_.write_error != 0 || messages_.HasError()) Fail("cannot write " + final_path_);
  const int fd = io_.fd;
  // The descriptor is marked closed before close runs, so the destructor never closes it a second
  // time, even when this throws.
  io_.fd = -1;
  if (close(fd) != 0) {
    throw SplitError("cannot write " + final_path_ + ": " + std::strerror(errno));
  }
  if (!temporary_.Rename()) {
    throw SplitError("cannot create " + final_path_ + ": " + std::strerror(errno));
  }
}

}  // namespace halcyra::splitter
