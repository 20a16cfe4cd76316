#pragma once

#include <tiffio.h>

#include <cstdint>

#include "libtiff_messages.h"
#include "page_output.h"
#include "tiff_layout/strip_layout.h"

namespace halcyra::splitter {

// Copies every strip or tile of the current page byte for byte, one at a time. A repaired
// `layout` (the current page's, as resolved) is copied from the input file's own bytes, and the
// output must carry its RowsPerStrip; a plane the picture does not use and the input holds no
// data for is written as zeros. A sound one is copied by libtiff's own table (the output carries
// libtiff's RowsPerStrip). Either way the page file has no holes. Throws SplitError.
void CopyRawData(TIFF* in, const tiff_layout::PageLayout& layout, uint64_t file_size,
                 PageOutput* out);

// Decodes the page with libtiff's RGBA reader, a band of rows at a time, and writes it as 8-bit
// RGB (RGBA when the page has alpha) with lossless Deflate, keeping the stored row order (the
// orientation tag is carried over, not applied). For pages whose compression libtiff can read
// but not write (old-style JPEG). Sets the layout tags itself. Throws SplitError, also when
// libtiff tells of damaged data while it decodes (`in_messages` hears it).
void CopyDecodedData(TIFF* in, LibtiffMessages& in_messages, PageOutput* out);

}  // namespace halcyra::splitter
