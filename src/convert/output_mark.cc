/*
 * Builds, adds and checks the mark a renamed JPEG carries. OutputMark hashes the input's canonical
 * path (or the path as given when that is empty) together with the page number, and appends 32 hex
 * digits to a fixed prefix. AddOutputMark rewrites the JPEG with a comment segment holding the
 * mark right after its start bytes. CarriesOutputMark compares a file's first bytes with exactly
 * that start and segment, so it only matches a mark put at that spot.
 */
#include "convert/output_mark.h"

#include <QCryptographicHash>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "sys/file_calls.h"
#include "sys/input_file.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

const QByteArray kStartOfImage("\xFF\xD8", 2);
const QByteArray kMarkPrefix("halcyra renamed output ");

// The comment segment that holds `mark`.
QByteArray Segment(const QByteArray& mark) {
  // JPEG segment lengths are big-endian and count themselves. With the 23-byte prefix and 32 hex
  // digits the mark is 55 bytes, so the length is 57, stored as the bytes 0x00 0x39.
  const qsizetype length = mark.size() + 2;  // the length counts its own two bytes
  QByteArray segment("\xFF\xFE", 2);
  segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF));
  return segment + mark;
}

}  // namespace

QByteArray OutputMark(const QString& input, int page) {
  const QString real = CanonicalPath(input);
  QCryptographicHash digest(QCryptographicHash::Sha256);
  digest.addData(Native(real.isEmpty() ? input : real));
  // The zero byte keeps path and page apart, so "a1" with page 2 and "a" with page 12 hash
  // differently.
  digest.addData(QByteArray(1, '\0'));
  digest.addData(QByteArray::number(page));
  // Keeps the first 32 hex digits, which is 128 of the digest's 256 bits.
  return kMarkPrefix + digest.result().toHex().left(32);
}

void AddOutputMark(const QString& jpeg, const QByteArray& mark) {
  std::ifstream in(FsPath(jpeg), std::ios::binary);
  // A stream can fail without setting errno; EIO then stands in so the error still carries a code.
  if (!in) throw RuntimeError::FromErrno(errno != 0 ? errno : EIO);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // Not a JPEG as the converter writes them: left as it is.
  if (!data.startsWith(kStartOfImage)) return;
  // Inserting at offset 2 puts the segment ahead of every other segment, the only place
  // CarriesOutputMark looks.
  data.insert(kStartOfImage.size(), Segment(mark));
  WriteWholeFile(data, jpeg, false);
}

bool CarriesOutputMark(const QString& path, const QByteArray& mark) {
  const QByteArray expected = kStartOfImage + Segment(mark);
  const std::optional<QByteArray> head = ReadRegularHead(path, expected.size());
  // A short file, a file that is not regular, or an unreadable one gives no head or a mismatch,
  // and so counts as unmarked.
  return head && *head == expected;
}

}  // namespace halcyra
