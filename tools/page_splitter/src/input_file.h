#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>

#include "libtiff_messages.h"
#include "tiff_layout/byte_source.h"
#include "tiff_layout/ifd_chain.h"

namespace halcyra::splitter {

using tiff_layout::IfdChain;
using tiff_layout::WalkIfdChain;

// The input, open twice: as raw bytes for the chain walk, and through libtiff (header only;
// pages are read by their offsets) with its messages kept here.
class InputFile : public tiff_layout::ByteSource {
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
