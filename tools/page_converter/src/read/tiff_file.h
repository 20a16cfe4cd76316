#pragma once

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tiff_layout/data_damage.h"

namespace halcyra::converter {

// An open TIFF whose libtiff errors land here, not on stderr. Warnings are
// dropped: the program only ever says one thing, and only when it fails.
class TiffFile {
 public:
  // Both throw ConvertError with the reason when libtiff cannot open the file.
  static TiffFile OpenPath(const std::string& path);
  // `data` must outlive the TiffFile.
  static TiffFile OpenMemory(const uint8_t* data, size_t size);

  TiffFile(TiffFile&& other) noexcept;
  TiffFile& operator=(TiffFile&&) = delete;
  ~TiffFile();

  TIFF* tif() const { return tif_; }
  uint64_t file_size() const { return file_size_; }

  // Throws ConvertError with `what` and libtiff's first error message, if any; while pixels are
  // decoded, a complaint of damaged data libtiff made meanwhile is the reason instead.
  [[noreturn]] void Fail(const std::string& what) const;

  // Hears libtiff's complaints about damaged data while pixels are decoded (see Decoding).
  tiff_layout::DamageWatch* damage_watch() const;

  // Pixels being decoded: libtiff's report of damaged data meanwhile (an error, or a warning of
  // data missing or garbled, which libtiff gives while it still returns the strip) fails the
  // page. One per decoding call, or per band.
  class Decoding {
   public:
    explicit Decoding(const TiffFile& file) : scope_(file.damage_watch()) {}
    // Throws ConvertError ("the page's data is damaged: <libtiff's words>") when libtiff told of
    // damaged data since this began.
    void Check() const;

   private:
    tiff_layout::DamageWatch::Scope scope_;
  };

  // The first error and warning libtiff left so far. Optional reading (the
  // page's metadata) puts them back afterwards, so that its complaints never
  // explain a later failure.
  struct Messages {
    std::string error;
    std::string warning;
  };
  Messages messages() const;
  void RestoreMessages(const Messages& messages) const;

  struct State;

 private:
  TiffFile(std::unique_ptr<State> state, TIFF* tif, uint64_t file_size);
  static TIFFOpenOptions* NewOptions(State* state);

  std::unique_ptr<State> state_;
  TIFF* tif_ = nullptr;
  uint64_t file_size_ = 0;
};

// Single allocations libtiff may make; beyond this a page is refused.
inline constexpr int64_t kMaxSingleAllocation = int64_t{512} << 20;

}  // namespace halcyra::converter
