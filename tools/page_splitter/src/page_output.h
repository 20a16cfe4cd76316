#pragma once

#include <tiffio.h>

#include <string>

#include "libtiff_messages.h"
#include "neighbour_file/hidden_neighbour.h"

namespace halcyra::splitter {

// One page file, written by libtiff under a hidden temporary name in the target folder and
// renamed into place by Commit, so that a failed page leaves no file behind. Every write goes
// through our own I/O functions, so a short write (a full disk) is seen even where libtiff
// would not report it.
class PageOutput {
 public:
  // `mode` is libtiff's open mode ("wl", "wb", "w8l"...). Throws SplitError.
  PageOutput(const std::string& final_path, const char* mode);
  ~PageOutput();  // removes the temporary file unless committed
  PageOutput(const PageOutput&) = delete;
  PageOutput& operator=(const PageOutput&) = delete;

  TIFF* tif() const { return tif_; }
  // Throws SplitError naming libtiff's message (or the system's) and `what`.
  [[noreturn]] void Fail(const std::string& what) const;
  // Forgets messages from steps whose failure is not fatal (a tag the page file cannot hold).
  void ClearMessages() { messages_.Clear(); }
  // Closes the TIFF, checks every write and the close, and renames. Throws SplitError.
  void Commit();

  struct Io {
    int fd = -1;
    int write_error = 0;  // errno of the first failed write
  };

 private:
  std::string final_path_;
  neighbour_file::HiddenNeighbour temporary_;
  Io io_;
  LibtiffMessages messages_;
  TIFF* tif_ = nullptr;
};

}  // namespace halcyra::splitter
