#pragma once

#include <tiffio.h>

namespace halcyra::splitter {

// The tags that say how the stored pixels are laid out and compressed, for a page whose strips
// or tiles are copied byte for byte: size, samples, photometric, compression and the codec's
// own tables and options, strips or tiles, colormap, YCbCr and transfer tags. Compression is
// set first, so the codec tags that follow are known to the output.
void CopyLayoutTags(TIFF* in, TIFF* out);

// Tags that hold whatever the pixels are stored as: orientation, resolution and position, the
// subfile type, and every known tag libtiff keeps as a custom value (ICC profile, XMP, IPTC,
// Photoshop, descriptive texts, colorimetry...). With `decoded`, tags that only make sense for
// the original sample layout (ink set, YCbCr coefficients...) are left out. Directory pointers
// (EXIF, GPS, SubIFDs) and unknown tags are never copied. A tag the output refuses is dropped.
void CopyDescriptiveTags(TIFF* in, TIFF* out, bool decoded);

// Every known tag of the custom directory `in` is positioned on (EXIF, GPS) into the custom
// directory being written to `out`.
void CopyCustomDirectoryTags(TIFF* in, TIFF* out);

}  // namespace halcyra::splitter
