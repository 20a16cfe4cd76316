#pragma once

#include <QString>

namespace halcyra {

// Whether the TIFF file at `path` is one page that the splitter would only copy: a classic TIFF
// of a single directory that holds nothing but plain layout tags (size, samples of 1, 8 or 16
// bits, gray, RGB or palette, no compression, LZW, Deflate or PackBits, strips, whole-number
// resolution, orientation) and whose strips all lie inside the file. Such a file converts to the
// same JPEG as its page file, so the job converts it without splitting it. Descriptive texts
// (software, date, description...) may be there too. Anything else, or a
// file that cannot be read, is not plain: it takes the usual way. Reads only the header, the
// directory and the strip tables, each bounded.
bool IsPlainSinglePage(const QString& path);

}  // namespace halcyra
