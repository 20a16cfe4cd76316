/*
 * Recognizes TIFF and BigTIFF by their first four bytes; paths are judged through LookAtInput.
 */
#include "sys/tiff_signature.h"

#include "sys/input_file.h"

namespace halcyra {

bool StartsAsTiff(const QByteArray& head) {
  // The explicit length 4 keeps each signature's zero byte.
  return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
         head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4));
}

bool IsTiffFile(const QString& path) { return LookAtInput(path).kind == InputLook::kTiff; }

}  // namespace halcyra
