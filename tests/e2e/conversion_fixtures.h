#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace halcyra::test {

// One page of a TIFF fixture.
struct FixturePage {
  enum Kind { kRgb, kGray, kBilevel } kind = kRgb;
  int width = 40;
  int height = 30;
  // With a position (XPosition): not a page the job converts without splitting the file, so a
  // single page of it goes through the splitter.
  bool positioned = false;
};

// Writes the pages with libtiff, one directory each.
void WriteTiff(const QString& path, const std::vector<FixturePage>& pages);
// A JPEG picture under the given (TIFF-looking) name.
void WriteJpeg(const QString& path, int width, int height);
// The decoded picture of a JPEG file; a null image when the file is missing or no JPEG.
QImage DecodeJpeg(const QString& path);

}  // namespace halcyra::test
