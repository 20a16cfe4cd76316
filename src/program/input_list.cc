#include "program/input_list.h"

#include <QDir>
#include <cerrno>
#include <cstring>

#include "filelist/tiff_folder_scan.h"
#include "program/command_line.h"
#include "sys/input_file.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

constexpr qsizetype kChunk = 1 << 16;

// The current folder, which a run never changes, looked up once: a list of millions asks often.
const QDir& Current() {
  static const QDir current = QDir::current();
  return current;
}

}  // namespace

PathListReader::PathListReader(const QString& file, bool null_separated)
    : separator_(null_separated ? '\0' : '\n') {
  if (file == QLatin1String("-")) {
    file_ = stdin;
    return;
  }
  file_ = std::fopen(Native(file).constData(), "rb");
  if (file_ == nullptr) {
    error_ = RuntimeError::FromErrno(errno, PathLeadsSomewhere(file)).description();
    return;
  }
  owned_ = true;
}

PathListReader::~PathListReader() {
  if (owned_) std::fclose(file_);
}

bool PathListReader::Fill() {
  if (ended_ || file_ == nullptr) return false;
  buffer_.remove(0, at_);
  at_ = 0;
  const qsizetype kept = buffer_.size();
  buffer_.resize(kept + kChunk);
  const std::size_t got = std::fread(buffer_.data() + kept, 1, kChunk, file_);
  buffer_.resize(kept + static_cast<qsizetype>(got));
  if (got == 0) {
    ended_ = true;
    if (std::ferror(file_) != 0) error_ = RuntimeError::FromErrno(EIO, true).description();
    return false;
  }
  return true;
}

std::optional<QString> PathListReader::Next() {
  for (;;) {
    qsizetype scanned = at_;
    for (;;) {
      const void* end = std::memchr(buffer_.constData() + scanned, separator_,
                                    static_cast<std::size_t>(buffer_.size() - scanned));
      if (end != nullptr) {
        const qsizetype stop = static_cast<const char*>(end) - buffer_.constData();
        const qsizetype from = at_;
        at_ = stop + 1;
        if (stop == from) break;  // an empty line
        return PathFromNative(buffer_.constData() + from, stop - from);
      }
      // Where the search goes on once Fill has moved the unread bytes to the front.
      scanned = buffer_.size() - at_;
      if (!Fill()) {
        // The last path may go without its separator.
        if (at_ >= buffer_.size() || !error_.isEmpty()) return std::nullopt;
        const qsizetype from = at_;
        at_ = buffer_.size();
        return PathFromNative(buffer_.constData() + from, buffer_.size() - from);
      }
    }
  }
}

int ShardOf(const QString& name, int count) {
  if (count <= 1) return 1;
  const QByteArray bytes = Native(QDir::fromNativeSeparators(name));
  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ull;
  }
  return static_cast<int>(hash % static_cast<std::uint64_t>(count)) + 1;
}

QString InputName(const QString& path) {
  const QString relative = Current().relativeFilePath(path);
  return relative.startsWith(QStringLiteral("..")) ? path : relative;
}

std::optional<qsizetype> GatherInputs(
    const CommandLine& line, Prompts& prompts,
    const std::function<void(const QString& path, const QString& sub_folder)>& take,
    const std::function<void(const QString& path, const QString& reason)>& fail,
    const std::function<void(const QString& path, const QString& why)>& pass) {
  const auto ours = [&](const QString& path) {
    return line.shard_count == 1 || ShardOf(InputName(path), line.shard_count) == line.shard;
  };
  QSet<QString> taken;
  const auto take_once = [&](const QString& path, const QString& sub_folder) {
    if (ours(path) && !taken.contains(path)) {
      taken.insert(path);
      take(path, sub_folder);
    }
  };
  qsizetype left_out = 0;
  const auto add = [&](const QString& path) {
    // One look tells a folder from a file and from nothing: a list of millions pays for one.
    const std::optional<bool> folder = IsFolder(path);
    if (folder.value_or(false)) {
      const TiffScanCount scan = ForEachTiffBelowSorted(
          prompts, path, [&](const QString&, const QString& sub_folder, const QStringList& tiffs) {
            for (const QString& tiff : tiffs) take_once(tiff, sub_folder);
          });
      left_out += scan.left_out;
      // What the walk could not look into may hold TIFFs; each is named by the worker whose
      // shard its path falls to, so that the shards' reports add up to one run's.
      for (const PassedOver& passed : scan.passed_over) {
        if (ours(passed.path)) pass(passed.path, passed.why);
      }
    } else if (!ours(path)) {
      // Another worker's: not even looked at.
    } else if (!folder) {
      fail(path, QStringLiteral("no such file or folder"));
    } else if (RefusedAsInput(path)) {
      fail(path, QString::fromLatin1(kNotAnInputReason));
    } else {
      take_once(path, QString());
    }
  };
  for (const QString& path : line.paths) add(path);
  if (line.files_from.isEmpty()) return left_out;
  PathListReader list(line.files_from, line.null_separated);
  while (const std::optional<QString> path = list.Next()) add(AbsolutePath(*path));
  if (!list.error().isEmpty()) {
    fail(line.files_from, QStringLiteral("cannot read the list: ") + list.error());
    return std::nullopt;
  }
  return left_out;
}

}  // namespace halcyra
