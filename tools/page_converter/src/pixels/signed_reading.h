#pragma once

#include "pixels/sample_unpack.h"
#include "read/page_info.h"
#include "read/tiff_file.h"

namespace halcyra::converter {

// Pages tagged as signed integers of up to 16 bits come in two kinds: truly signed pictures
// (values around 0), which wrap where they cross 0 when read as unsigned, and unsigned pictures
// with a wrong SampleFormat, which fold at mid-gray when shifted as signed. Looks at rows spread
// over the page (one band at a time) and reads the samples as unsigned when that picture is the
// smoother one: the smaller sum of differences between neighbouring samples of a channel. A tie
// keeps the tag. Other pages are left as they are.
void ChooseSignedReading(const TiffFile& file, const PageInfo& page, SampleLayout* layout);

}  // namespace halcyra::converter
