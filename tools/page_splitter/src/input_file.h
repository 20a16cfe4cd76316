#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>

#include "ifd_chain.h"
#include "libtiff_messages.h"

namespace halcyra::splitter {

// The input, open twice: as raw bytes for the chain walk, and through libtiff (header only;
// pages are read by their offsets) with its messages kept here.
class InputFile : public ByteReader {
 public:
  // Throws SplitError with libtiff's (or the system's) reason.
  explicit InputFile(const std::string& path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  TIFF* tif() const { return tif_; }
  LibtiffMessages& messages() { return messages_; }
  // A fresh libtiff handle, after a page left the old one in an unknown state.
  void Reopen();

  bool Read(uint64_t offset, void* buffer, size_t size) const override;
  uint64_t Size() const override { return size_; }

 private:
  void OpenTiff();

  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
  LibtiffMessages messages_;
  TIFF* tif_ = nullptr;
};

}  // namespace halcyra::splitter
