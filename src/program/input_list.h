#pragma once

#include <QSet>
#include <QString>
#include <cstdio>
#include <functional>
#include <optional>

namespace halcyra {

class Prompts;
struct CommandLine;

// A list of paths read one at a time, so that a list of millions costs the memory of one path:
// a file, or standard input for "-". Paths are LF-ended lines, or NUL-separated; every other
// byte is part of the path (a non-UTF-8 name goes through PathFromNative), and empty ones are
// passed over.
class PathListReader {
 public:
  PathListReader(const QString& file, bool null_separated);
  ~PathListReader();
  PathListReader(const PathListReader&) = delete;
  PathListReader& operator=(const PathListReader&) = delete;

  // Why the list cannot be read; empty when it can.
  const QString& error() const { return error_; }
  // The next path as written; none at the end of the list or when it cannot be read further
  // (error() says so then).
  std::optional<QString> Next();

 private:
  bool Fill();

  std::FILE* file_ = nullptr;
  bool owned_ = false;
  char separator_;
  QByteArray buffer_;
  qsizetype at_ = 0;
  bool ended_ = false;
  QString error_;
};

// The shard, 1 to `count`, that the input `name` falls to: the FNV-1a hash (64 bits) of the
// name's UTF-8 bytes (a non-UTF-8 name's own bytes), with "/" between folders on every
// platform, modulo `count`, plus 1. It depends on the name alone, so workers given the same
// list agree on every input whatever else they see.
int ShardOf(const QString& name, int count);

// How an input is named in the program's lines, its report and for its shard: from the current
// folder when it lies below it, else whole.
QString InputName(const QString& path);

// Gathers the inputs of `line`: its paths, then those of its list, each a file or a folder
// walked in ForEachTiffBelowSorted's order; a folder's TIFFs carry where they lie below it. Of
// those, the inputs of the line's shard: `take` gets each file once (a file listed twice is
// taken once), `fail` each path that leads nowhere or is no regular file, with why, `pass` each
// file or folder below a folder that the walk could not look into, with why. Returns
// the count of files left out of the folders as not TIFFs, or none when the list cannot be
// read (`fail` was told why, with the list's own path).
std::optional<qsizetype> GatherInputs(
    const CommandLine& line, Prompts& prompts,
    const std::function<void(const QString& path, const QString& sub_folder)>& take,
    const std::function<void(const QString& path, const QString& reason)>& fail,
    const std::function<void(const QString& path, const QString& why)>& pass);

}  // namespace halcyra
