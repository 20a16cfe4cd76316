#include "sys/tiff_signature.h"

#include <QFile>
#include <QFileInfo>

namespace halcyra {

bool StartsAsTiff(const QByteArray& head) {
  return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
         head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4));
}

bool IsTiffFile(const QString& path) {
  if (!QFileInfo(path).isFile()) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return StartsAsTiff(file.read(4));
}

}  // namespace halcyra
