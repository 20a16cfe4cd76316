/*
 * Decides from a TIFF's header, first directory and strip tables whether the file is one plain
 * page. Reader opens the file unbuffered, keeps every read inside the file's size, and decodes 16-
 * and 32-bit numbers in the byte order the header names. IsPlainSinglePage sets that order first,
 * then collects the directory's entries into a map by tag and checks them through Numbers, One and
 * WholeRational. Any unreadable value, unlisted tag or value outside the accepted set yields false
 * rather than an error.
 */
#include "convert/plain_page.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace halcyra {
namespace {

// Bounds the directory read to at most 64 × 12 + 4 = 772 bytes.
constexpr int kMaxEntries = 64;
// Bounds each strip table to 16384 values, so a LONG table is read as at most 64 KiB.
constexpr uint32_t kMaxStrips = 16384;

enum Type : uint16_t { kShort = 3, kLong = 4, kRational = 5 };

struct Entry {
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t field = 0;  // the value itself, or where the values are
  QByteArray raw;      // the four bytes of the field as stored
};

class Reader {
 public:
  explicit Reader(const QString& path) : file_(path) {}
  // Unbuffered: a few small reads, each where it is needed.
  bool Open() {
    // A file under 8 bytes cannot hold the header, so opening it counts as a failure.
    return file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && (size_ = file_.size()) >= 8;
  }
  qint64 size() const { return size_; }
  std::optional<QByteArray> Read(qint64 at, qint64 bytes) {
    // Rejects any read that would run past the end of the file as measured at opening.
    if (at < 0 || bytes < 0 || at + bytes > size_ || !file_.seek(at)) return std::nullopt;
    QByteArray data = file_.read(bytes);
    if (data.size() != bytes) return std::nullopt;
    return data;
  }
  bool big_endian = false;
  uint16_t U16(const char* p) const {
    return big_endian ? qFromBigEndian<uint16_t>(p) : qFromLittleEndian<uint16_t>(p);
  }
  uint32_t U32(const char* p) const {
    return big_endian ? qFromBigEndian<uint32_t>(p) : qFromLittleEndian<uint32_t>(p);
  }

 private:
  QFile file_;
  qint64 size_ = 0;
};

// The values of a SHORT or LONG entry.
std::optional<std::vector<uint32_t>> Numbers(Reader& reader, const Entry& entry, uint32_t limit) {
  if ((entry.type != kShort && entry.type != kLong) || entry.count == 0 || entry.count > limit) {
    return std::nullopt;
  }
  const qint64 width = entry.type == kShort ? 2 : 4;
  const qint64 bytes = width * entry.count;
  QByteArray data = entry.raw;
  // Values that fit in four bytes sit in the entry itself. For example, two SHORTs (4 bytes) are
  // read from raw, while three SHORTs (6 bytes) are read at the offset held in field.
  if (bytes > 4) {
    const auto read = reader.Read(entry.field, bytes);
    if (!read) return std::nullopt;
    data = *read;
  }
  std::vector<uint32_t> values;
  for (uint32_t k = 0; k < entry.count; ++k) {
    // An inline SHORT occupies the first two bytes of the field, so decoding from raw in the
    // file's byte order gives the right value for either order.
    const char* p = data.constData() + width * k;
    values.push_back(entry.type == kShort ? reader.U16(p) : reader.U32(p));
  }
  return values;
}

std::optional<uint32_t> One(Reader& reader, const std::map<uint16_t, Entry>& entries, uint16_t tag,
                            uint32_t absent) {
  const auto it = entries.find(tag);
  // An absent tag yields the caller's default. A present tag that is malformed, or has more than
  // one value, yields nullopt, which the caller treats as not plain.
  if (it == entries.end()) return absent;
  const auto values = Numbers(reader, it->second, 1);
  if (!values) return std::nullopt;
  return (*values)[0];
}

// A resolution the splitter's copy gives back exactly: a whole number.
bool WholeRational(Reader& reader, const std::map<uint16_t, Entry>& entries, uint16_t tag) {
  const auto it = entries.find(tag);
  if (it == entries.end()) return true;
  if (it->second.type != kRational || it->second.count != 1) return false;
  const auto data = reader.Read(it->second.field, 8);
  if (!data) return false;
  const uint32_t numerator = reader.U32(data->constData());
  const uint32_t denominator = reader.U32(data->constData() + 4);
  // Examples: 300/1 and 150/2 pass; 301/2 is not whole; a zero denominator or a quotient above
  // 65535 fails.
  return denominator != 0 && numerator % denominator == 0 && numerator / denominator <= 65535;
}

}  // namespace

bool IsPlainSinglePage(const QString& path) {
  Reader reader(path);
  if (!reader.Open()) return false;
  const auto header = reader.Read(0, 8);
  if (!header) return false;
  if (header->startsWith(QByteArray("II*\0", 4))) {
    reader.big_endian = false;
  } else if (header->startsWith(QByteArray("MM\0*", 4))) {
    reader.big_endian = true;
  } else {
    // Only the two classic headers are accepted; any other start, BigTIFF included, is not plain.
    return false;
  }
  const uint32_t directory = reader.U32(header->constData() + 4);
  const auto count_bytes = reader.Read(directory, 2);
  // A directory starting below 8 would overlap the header.
  if (directory < 8 || !count_bytes) return false;
  const uint16_t count = reader.U16(count_bytes->constData());
  if (count == 0 || count > kMaxEntries) return false;
  // The read covers the 12-byte entries plus the 4-byte offset of the next directory; 10 entries
  // need 124 bytes.
  const auto table = reader.Read(directory + 2, count * 12 + 4);
  if (!table) return false;
  // One page: no next directory.
  if (reader.U32(table->constData() + count * 12) != 0) return false;

  std::map<uint16_t, Entry> entries;
  for (int k = 0; k < count; ++k) {
    const char* p = table->constData() + k * 12;
    // Each entry holds, in order, the tag (2 bytes), type (2), count (4) and field (4).
    Entry entry{reader.U16(p + 2), reader.U32(p + 4), reader.U32(p + 8), QByteArray(p + 8, 4)};
    if (!entries.emplace(reader.U16(p), entry).second) return false;  // a tag twice
  }
  // Layout tags, and the descriptive texts both tools keep as they are.
  static const std::set<uint16_t> kPlainTags = {254, 256, 257, 258, 259, 262, 266, 269, 270, 271,
                                                272, 273, 274, 277, 278, 279, 282, 283, 284, 285,
                                                296, 297, 305, 306, 315, 316, 317, 320, 339, 33432};
  for (const auto& [tag, entry] : entries) {
    if (kPlainTags.count(tag) == 0) return false;
  }

  // Width and height default to 0, which the range check below rejects, so both tags are required.
  const auto width = One(reader, entries, 256, 0);
  const auto height = One(reader, entries, 257, 0);
  const auto samples = One(reader, entries, 277, 1);
  const auto compression = One(reader, entries, 259, 1);
  // An absent photometric tag yields 99, which fails the check that it is at most 3, so this tag
  // is required too.
  const auto photometric = One(reader, entries, 262, 99);
  const auto planar = One(reader, entries, 284, 1);
  const auto fill_order = One(reader, entries, 266, 1);
  const auto orientation = One(reader, entries, 274, 1);
  const auto predictor = One(reader, entries, 317, 1);
  std::optional<uint32_t> sample_format = 1;
  if (const auto it = entries.find(339); it != entries.end()) {
    // One value, or one per sample: all unsigned integers.
    const auto formats = Numbers(reader, it->second, 16);
    sample_format =
        formats && std::all_of(formats->begin(), formats->end(), [](uint32_t f) { return f == 1; })
            ? std::optional<uint32_t>(1)
            : std::nullopt;
  }
  const auto unit = One(reader, entries, 296, 2);
  const auto subfile = One(reader, entries, 254, 0);
  if (!width || !height || !samples || !compression || !photometric || !planar || !fill_order ||
      !orientation || !predictor || !sample_format || !unit || !subfile) {
    return false;
  }
  // A single malformed or out-of-range value among these is enough to reject the page.
  if (*width == 0 || *height == 0 || *fill_order != 1 || *orientation < 1 || *orientation > 8 ||
      *sample_format != 1 || *unit < 1 || *unit > 3 || (*planar != 1 && *planar != 2)) {
    return false;
  }
  const uint32_t c = *compression;
  if (c != 1 && c != 5 && c != 8 && c != 32946 && c != 32773) return false;
  // A predictor other than 1 passes only when it is 2 and the compression is one of the three
  // listed.
  if (*predictor != 1 && !(*predictor == 2 && (c == 5 || c == 8 || c == 32946))) return false;
  const bool colour = *photometric == 2;
  // Photometric 2 needs exactly 3 samples, and every other accepted value needs exactly 1.
  if (!(colour ? *samples == 3 : *samples == 1) || *photometric > 3) return false;
  // Photometric 3 and tag 320 must come together; either one without the other is rejected.
  if ((*photometric == 3) != (entries.count(320) != 0)) return false;

  const auto bits_entry = entries.find(258);
  std::vector<uint32_t> bits{1};
  if (bits_entry != entries.end()) {
    const auto read = Numbers(reader, bits_entry->second, *samples);
    if (!read || read->size() != *samples) return false;
    bits = *read;
  }
  for (const uint32_t b : bits) {
    // Every sample must have the same depth, and that depth must be 1, 8 or 16: 8,8,8 passes,
    // while 8,8,16 does not.
    if (b != bits[0] || (b != 1 && b != 8 && b != 16)) return false;
  }
  if (*photometric == 3 && bits[0] == 16) return false;
  if (!WholeRational(reader, entries, 282) || !WholeRational(reader, entries, 283)) return false;

  // Every strip there, in the file, holding something.
  const auto rows = One(reader, entries, 278, *height);
  if (!rows || *rows == 0) return false;
  // Rounds up, with rows clamped to the height. Height 100 at 30 rows gives (100 + 29) / 30 = 4
  // strips per plane, and planar 2 with 3 samples makes that 12.
  const uint64_t per_plane =
      (uint64_t{*height} + std::min(*rows, *height) - 1) / std::min(*rows, *height);
  const uint64_t strips = per_plane * (*planar == 2 ? *samples : 1);
  if (strips > kMaxStrips || entries.count(273) == 0 || entries.count(279) == 0) return false;
  const auto offsets = Numbers(reader, entries.at(273), kMaxStrips);
  const auto byte_counts = Numbers(reader, entries.at(279), kMaxStrips);
  // Both tables must list exactly the computed number of strips.
  if (!offsets || !byte_counts || offsets->size() != strips || byte_counts->size() != strips) {
    return false;
  }
  for (size_t k = 0; k < strips; ++k) {
    const uint64_t end = uint64_t{(*offsets)[k]} + (*byte_counts)[k];
    // Sums are 64-bit, so two 32-bit values cannot wrap. Offset 1000 with 500 bytes in a 1400-byte
    // file ends at 1500 and is rejected.
    if ((*byte_counts)[k] == 0 || (*offsets)[k] < 8 || end > static_cast<uint64_t>(reader.size())) {
      return false;
    }
  }
  return true;
}

}  // namespace halcyra
