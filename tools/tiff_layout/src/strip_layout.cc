#include "tiff_layout/strip_layout.h"

#include <algorithm>
#include <unordered_set>

#include "tiff_layout/data_damage.h"

namespace halcyra::tiff_layout {
namespace {

// More strips or tiles than this in one page is not a page we read.
constexpr uint64_t kMaxChunks = uint64_t{1} << 24;

uint64_t StripsPerPlane(uint64_t height, uint64_t rows_per_strip) {
  return (height + rows_per_strip - 1) / rows_per_strip;
}

std::string Str(uint64_t value) { return std::to_string(value); }

void Note(std::string* repair, const std::string& what) {
  if (repair->find(what) != std::string::npos) return;
  if (!repair->empty()) *repair += "; ";
  *repair += what;
}

// Whether the entries from `expected` on are mere surplus: zero, or repeating an entry the page
// uses. libtiff reads the first `expected` and ignores them.
bool SurplusIsJunk(const std::vector<uint64_t>& offsets, const std::vector<uint64_t>& counts,
                   uint64_t expected) {
  const std::unordered_set<uint64_t> used(offsets.begin(),
                                          offsets.begin() + static_cast<ptrdiff_t>(expected));
  for (uint64_t i = expected; i < offsets.size(); ++i) {
    if (offsets[i] != 0 && counts[i] != 0 && used.count(offsets[i]) == 0) return false;
  }
  return true;
}

// Whether the first compressed strip really holds the stated `stored_rows`: then the stated
// RowsPerStrip is right and the entries past those it needs are surplus, as libtiff reads them.
bool FirstStripHoldsStatedRows(const std::vector<uint64_t>& offsets,
                               const std::vector<uint64_t>& counts, const PageGeometry& geometry,
                               uint64_t stored_rows) {
  if (!geometry.decodes_rows || offsets[0] == 0 || counts[0] == 0) return false;
  // A fax decoder fills one row past the strip's end, so a strip one row short would pass.
  const uint64_t rows =
      geometry.fax && stored_rows < geometry.height ? stored_rows + 1 : stored_rows;
  return geometry.decodes_rows(offsets[0], counts[0], static_cast<uint32_t>(rows));
}

// Where the data at `offset` must end: at the next strip's start or the end of the file.
uint64_t NextOffsetOrEnd(const std::vector<uint64_t>& offsets, uint64_t offset,
                         uint64_t file_size) {
  uint64_t end = file_size;
  for (const uint64_t other : offsets) {
    if (other > offset && other < end) end = other;
  }
  return end;
}

[[noreturn]] void RefuseStripCount(uint64_t stored_rows, uint64_t count) {
  throw LayoutError("the page's " + Str(count) + " strips fit neither its RowsPerStrip of " +
                    Str(stored_rows) + " nor any other strip height; refusing a garbled picture");
}

// The height of compressed strips, `per_plane` of them to a plane.
uint64_t CompressedRowsPerStrip(uint64_t offset, uint64_t bytes, uint64_t per_plane,
                                const PageGeometry& geometry, uint64_t stored_rows) {
  const uint64_t height = geometry.height;
  const uint64_t lowest = StripsPerPlane(height, per_plane);
  // The tallest strips that still need `per_plane` of them.
  const uint64_t highest = per_plane == 1 ? height : (height - 1) / (per_plane - 1);
  if (lowest >= highest || !geometry.decodes_rows) return lowest;
  // The most rows the first strip decodes to, searched up to one past the tallest height.
  if (!geometry.decodes_rows(offset, bytes, static_cast<uint32_t>(lowest))) {
    RefuseStripCount(stored_rows, per_plane * geometry.planes);
  }
  uint64_t good = lowest;
  uint64_t bad = highest + 2;
  while (bad - good > 1) {
    const uint64_t middle = good + (bad - good) / 2;
    if (geometry.decodes_rows(offset, bytes, static_cast<uint32_t>(middle))) {
      good = middle;
    } else {
      bad = middle;
    }
  }
  // A fax decoder fills one row past the strip's end before it stops.
  if (geometry.fax && good > lowest) --good;
  if (good > highest) RefuseStripCount(stored_rows, per_plane * geometry.planes);
  return good;
}

// The strip height the `count` stored strips show, when RowsPerStrip disagrees with them.
uint32_t RealRowsPerStrip(const std::vector<uint64_t>& offsets, const std::vector<uint64_t>& counts,
                          const PageGeometry& geometry, uint64_t stored_rows) {
  const uint64_t count = offsets.size();
  if (count % geometry.planes != 0 || count > uint64_t{geometry.planes} * geometry.height) {
    RefuseStripCount(stored_rows, count);
  }
  const uint64_t per_plane = count / geometry.planes;
  for (uint64_t i = 0; i < count; ++i) {
    if (i / per_plane < geometry.planes_in_use && (offsets[i] == 0 || counts[i] == 0)) {
      RefuseStripCount(stored_rows, count);
    }
  }
  uint64_t rows = StripsPerPlane(geometry.height, per_plane);
  // Uncompressed strips say exactly how many rows they hold; compressed ones are as tall as the
  // strip count allows, and where it allows several heights the first strip is decoded to see.
  if (geometry.compressed) {
    rows = CompressedRowsPerStrip(offsets[0], counts[0], per_plane, geometry, stored_rows);
  } else {
    const uint64_t row_bytes = geometry.strip_bytes(1);
    if (row_bytes == 0 || counts[0] % row_bytes != 0) RefuseStripCount(stored_rows, count);
    rows = counts[0] / row_bytes;
  }
  if (rows == 0 || rows > geometry.height || StripsPerPlane(geometry.height, rows) != per_plane) {
    RefuseStripCount(stored_rows, count);
  }
  return static_cast<uint32_t>(rows);
}

// The entries of the strip or tile table `tag` (`what` names it): all of them, or, when it holds
// more than the `needed` the page calls for and cannot be read whole (the surplus may lie outside
// the file), the first `needed`, which is all libtiff reads.
std::vector<uint64_t> ReadTable(const RawDirectory& raw, uint16_t tag, uint64_t needed,
                                const std::string& what, std::string* repair) {
  const uint64_t stored = raw.Count(tag);
  if (stored <= kMaxChunks) {
    std::vector<uint64_t> values = raw.Integers(tag, kMaxChunks);
    if (values.size() == stored) return values;
  }
  if (stored > needed && needed <= kMaxChunks) {
    std::vector<uint64_t> values = raw.Leading(tag, needed);
    if (values.size() == needed) {
      Note(repair, "read the first " + Str(needed) + " of " + Str(stored) + " " + what);
      return values;
    }
  }
  if (stored > kMaxChunks) throw LayoutError("the page has " + Str(stored) + " " + what);
  throw LayoutError("the page's " + what + " are unreadable");
}

// libtiff's own number for the strip of plane `plane` that holds row `row`.
uint64_t OwnStrip(const PageGeometry& geometry, uint64_t plane, uint64_t row) {
  const uint64_t own_rows = std::max<uint32_t>(geometry.libtiff_rows_per_strip, 1);
  const uint64_t own_per_plane = StripsPerPlane(geometry.height, own_rows);
  return plane * own_per_plane + std::min(row / own_rows, own_per_plane - 1);
}

// The length of a lone compressed strip at `offset` whose byte count is 0 or missing: up to the
// next strip, the page's directory or a value it stores out of line, where that still decodes
// whole (libtiff `own` strip, `rows` tall), else to the end of the file as libtiff reads it.
uint64_t EstimatedBytes(const RawDirectory& raw, const PageGeometry& geometry,
                        const std::vector<uint64_t>& offsets, uint64_t offset, uint64_t file_size,
                        uint32_t own, uint32_t rows) {
  const uint64_t end = NextOffsetOrEnd(offsets, offset, file_size);
  const uint64_t landmark = std::min(end, raw.NextLandmark(offset));
  if (landmark < end && geometry.decodes_whole &&
      geometry.decodes_whole(offset, landmark - offset, own, rows)) {
    return landmark - offset;
  }
  return end - offset;
}

}  // namespace

PageLayout ResolveLayout(const RawDirectory& raw, const PageGeometry& geometry,
                         uint64_t file_size) {
  const bool tiled = geometry.tiled;
  const std::string kind = tiled ? "tile" : "strip";
  const uint16_t offsets_tag = tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS;
  const uint16_t counts_tag = tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS;
  if (geometry.height == 0 || geometry.planes == 0) throw LayoutError("the page is empty");
  if (raw.Count(offsets_tag) == 0) throw LayoutError("the page has no " + kind + " offsets");

  PageLayout layout;
  layout.tiled = tiled;
  uint64_t stored_rows = geometry.height;
  uint64_t expected = geometry.tiles;
  if (!tiled) {
    const std::vector<uint64_t> rps = raw.Integers(TIFFTAG_ROWSPERSTRIP, 1);
    // Left out or 0 (which libtiff reads the same way), RowsPerStrip means one strip per plane.
    if (!rps.empty() && rps[0] != 0 && rps[0] < geometry.height) stored_rows = rps[0];
    layout.rows_per_strip = static_cast<uint32_t>(stored_rows);
    expected = uint64_t{geometry.planes} * StripsPerPlane(geometry.height, stored_rows);
  }
  if (expected == 0) throw LayoutError("the page has no " + kind + "s");

  std::vector<uint64_t> offsets =
      ReadTable(raw, offsets_tag, expected, kind + " offsets", &layout.repair);
  std::vector<uint64_t> counts;
  const bool has_counts = raw.Has(counts_tag);
  if (has_counts) {
    counts = ReadTable(raw, counts_tag, offsets.size(), kind + " byte counts", &layout.repair);
  }
  // Missing byte counts count as 0: estimated below where that is possible.
  counts.resize(offsets.size(), 0);

  if (offsets.size() > expected &&
      (SurplusIsJunk(offsets, counts, expected) ||
       (!tiled && !geometry.compressed && counts[0] == geometry.strip_bytes(stored_rows)) ||
       (!tiled && geometry.compressed &&
        FirstStripHoldsStatedRows(offsets, counts, geometry, stored_rows)))) {
    Note(&layout.repair,
         "ignored " + Str(offsets.size() - expected) + " surplus " + kind + " entries");
    offsets.resize(expected);
    counts.resize(expected);
  } else if (offsets.size() != expected) {
    if (tiled) {
      throw LayoutError("the page stores " + Str(offsets.size()) +
                        " tiles where its size calls for " + Str(expected));
    }
    layout.rows_per_strip = RealRowsPerStrip(offsets, counts, geometry, stored_rows);
    Note(&layout.repair, "RowsPerStrip " + Str(stored_rows) + " does not fit the " +
                             Str(offsets.size()) + " strips stored; read as " +
                             Str(layout.rows_per_strip));
  }

  const uint64_t count = offsets.size();
  const uint64_t per_plane = count / geometry.planes;
  layout.chunks.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t plane = i / per_plane;
    const uint64_t index = i % per_plane;
    // The strip's first row and rows; a tile is all libtiff's.
    const uint64_t first_row = tiled ? 0 : index * layout.rows_per_strip;
    const uint32_t rows = tiled ? 0
                                : static_cast<uint32_t>(std::min<uint64_t>(
                                      layout.rows_per_strip, geometry.height - first_row));
    uint64_t needed = 0;
    if (!geometry.compressed) needed = tiled ? geometry.tile_bytes : geometry.strip_bytes(rows);
    const auto name = [&kind, i] { return kind + " " + Str(i); };
    uint64_t offset = offsets[i];
    uint64_t bytes = counts[i];
    if (plane >= geometry.planes_in_use && (offset == 0 || bytes == 0)) {
      Note(&layout.repair, "an unused plane has no data");
      continue;  // stays {0, 0}
    }
    if (offset == 0) throw LayoutError(name() + " has no data (offset 0)");
    if (offset >= file_size)
      throw LayoutError("truncated: " + name() + " lies past the end of the file");
    // libtiff's own number for this strip or tile: the one it decodes that data as.
    const uint32_t own = static_cast<uint32_t>(tiled ? i : OwnStrip(geometry, plane, first_row));
    bool estimated = false;
    if (bytes == 0 && geometry.compressed) {
      // Some writers leave the byte counts of a one-strip page out, or write 0: libtiff then
      // estimates the strip as running to the end of the file.
      if (per_plane > 1 || (has_counts && (tiled || count != 1))) {
        throw LayoutError(name() + " has no byte count");
      }
      bytes = EstimatedBytes(raw, geometry, offsets, offset, file_size, own, rows);
      Note(&layout.repair, has_counts ? "the only strip's byte count of 0 estimated"
                                      : "missing byte counts estimated from the offsets");
    } else if (bytes == 0) {
      bytes = needed;
      estimated = true;
      Note(&layout.repair, "a byte count of 0 read as the " + kind + "'s size");
    }
    if (bytes > file_size - offset) {
      const uint64_t there = file_size - offset;
      // Cut at the end of the file, compressed data is kept only when it still decodes whole:
      // a byte count overstated, not a file cut short.
      if (geometry.compressed &&
          !(geometry.decodes_whole && geometry.decodes_whole(offset, there, own, rows))) {
        throw LayoutError(DamagedDataReason(name() + " is cut short by the end of the file (" +
                                            Str(there) + " of its " + Str(bytes) +
                                            " bytes are there)"));
      }
      bytes = there;
      estimated = true;
      Note(&layout.repair, "a byte count running past the end of the file cut at its end");
    }
    if (bytes < needed) {
      if (estimated) throw LayoutError("truncated: " + name() + " runs past the end of the file");
      throw LayoutError(name() + " holds " + Str(bytes) + " bytes where its pixels need " +
                        Str(needed) + "; the page is larger than its data");
    }
    layout.chunks[i] = {offset, bytes};
  }
  return layout;
}

}  // namespace halcyra::tiff_layout
