/*
 * Builds the paths inside an input's area and the split and convert commands run on it, each path
 * going through InArea so an empty area gives empty paths to every command.
 */
#include "convert/input_area.h"

#include "convert/output_names.h"

namespace halcyra {

QString InArea(const QString& area, const QString& name) {
  return area.isEmpty() ? QString() : InFolder(area, name);
}

QString JpegInArea(const QString& area, const QString& name) {
  return InArea(area, StemOf(name) + QStringLiteral(".jpg"));
}

ToolCommand AreaSplitCommand(const QString& area) {
  return SplitCommand(InArea(area, kStagedName), InArea(area, kPagePrefix),
                      InArea(area, kSplitReportName));
}

ToolCommand AreaPageCommand(const QString& area, const QString& page, int quality,
                            const QStringList& encoding) {
  return ConvertCommand(InArea(area, page), quality, encoding);
}

ToolCommand AreaWholeCommand(const QString& area, int quality, const QStringList& encoding) {
  // Reads the staged copy itself rather than a page file, so its JPEG is JpegInArea(area,
  // kStagedName).
  return ConvertCommand(InArea(area, kStagedName), quality, encoding);
}

}  // namespace halcyra
