#include "tiff_layout/ifd_chain.h"

#include <unordered_set>

#include "tiff_layout/tiff_header.h"

namespace halcyra::tiff_layout {
namespace {

bool ReadValue(const ByteSource& file, const TiffHeader& header, uint64_t offset, int size,
               uint64_t* value) {
  uint8_t bytes[8];
  if (!file.Read(offset, bytes, size)) return false;
  *value = DecodeUnsigned(bytes, size, header.big_endian);
  return true;
}

}  // namespace

IfdChain WalkIfdChain(const ByteSource& file) {
  IfdChain chain;
  uint8_t head[kTiffHeaderBytes] = {};
  const uint64_t size = file.Size();
  if (size < 8) return chain;  // not even a classic header
  const size_t head_size = size < kTiffHeaderBytes ? static_cast<size_t>(size) : kTiffHeaderBytes;
  if (!file.Read(0, head, head_size)) return chain;
  const TiffHeader header = ParseTiffHeader(head, head_size);
  if (header.status != TiffHeader::Status::kTiff) return chain;
  uint64_t offset = header.first_directory;
  std::unordered_set<uint64_t> seen;
  while (offset != 0) {
    if (!seen.insert(offset).second) break;  // a loop: every page is already listed
    uint64_t count = 0;
    if (offset < header.HeaderSize() || offset >= size ||
        !ReadValue(file, header, offset, header.CountSize(), &count)) {
      if (!chain.offsets.empty()) {
        // Say what is wrong: an offset into the header is inside the file, yet no directory.
        chain.break_reason =
            offset < header.HeaderSize()
                ? "the directory offset " + std::to_string(offset) + " points into the " +
                      std::to_string(header.HeaderSize()) + "-byte file header"
                : "the directory offset " + std::to_string(offset) + " lies outside the file (" +
                      std::to_string(size) + " bytes)";
      }
      break;
    }
    chain.offsets.push_back(offset);
    // Entries and the next pointer must lie inside the file; the division keeps a huge count
    // from overflowing.
    const uint64_t room = size - offset - header.CountSize();
    if (count > room / header.EntrySize()) break;
    const uint64_t next_at = offset + header.CountSize() + count * header.EntrySize();
    if (!ReadValue(file, header, next_at, header.OffsetSize(), &offset)) {
      chain.break_reason = "the directory at offset " + std::to_string(chain.offsets.back()) +
                           " is cut off by the end of the file";
      break;
    }
  }
  return chain;
}

}  // namespace halcyra::tiff_layout
