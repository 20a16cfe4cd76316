#include "sys/tiff_signature.h"

#include <fstream>

#include "sys/file_listing.h"
#include "sys/path_helpers.h"

namespace halcyra {

bool StartsAsTiff(const QByteArray& head) {
  return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
         head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4));
}

bool IsTiffFile(const QString& path) {
  // By the path's own bytes: QFile's name coding would lose those of a non-UTF-8 name.
  if (!IsOpenableFile(path)) return false;
  std::ifstream file(FsPath(path), std::ios::binary);
  char head[4];
  if (!file.read(head, sizeof head)) return false;
  return StartsAsTiff(QByteArray(head, sizeof head));
}

}  // namespace halcyra
