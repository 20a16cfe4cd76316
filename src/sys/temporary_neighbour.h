#pragma once

#include <QByteArray>
#include <QString>
#include <cerrno>

namespace halcyra {

// A hidden temporary name beside a target, for a file written there and then renamed over the
// target; the file made under it is removed again unless kept. The name is short and has
// nothing of the target's, so that a target whose name is as long as the file system allows
// still has a temporary neighbour.
class TemporaryNeighbour {
 public:
  explicit TemporaryNeighbour(const QString& target);
  ~TemporaryNeighbour();
  TemporaryNeighbour(const TemporaryNeighbour&) = delete;
  TemporaryNeighbour& operator=(const TemporaryNeighbour&) = delete;

  // Runs `make` (open or link under path(), returning -1 with errno on failure) on fresh names
  // until one is free. Returns what `make` returned last.
  template <typename Make>
  int MakeUnder(Make make) {
    for (int attempt = 0;; ++attempt) {
      NewName();
      const int result = make(path_.constData());
      if (result >= 0 || errno != EEXIST || attempt == 100) {
        made_ = result >= 0;
        return result;
      }
    }
  }
  // The file stays: it has been renamed, or is wanted under its temporary name.
  void Keep() { made_ = false; }
  const char* path() const { return path_.constData(); }

 private:
  void NewName();

  QByteArray stem_;
  QByteArray path_;
  bool made_ = false;
};

}  // namespace halcyra
