#include "sys/temporary_neighbour.h"

#include <unistd.h>

#include <QFileInfo>
#include <QRandomGenerator>

#include "sys/path_helpers.h"

namespace halcyra {

TemporaryNeighbour::TemporaryNeighbour(const QString& target)
    // Hidden, so that no listing of the folder counts it as a file of its own.
    : stem_(Native(QFileInfo(target).path() + QStringLiteral("/.hc"))) {}

TemporaryNeighbour::~TemporaryNeighbour() {
  if (made_) ::unlink(path_.constData());
}

void TemporaryNeighbour::NewName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  path_ = stem_;
  for (int i = 0; i < 8; ++i) {
    path_ += kLetters[QRandomGenerator::global()->bounded(int{sizeof kLetters} - 1)];
  }
}

}  // namespace halcyra
