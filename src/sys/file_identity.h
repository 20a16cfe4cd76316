#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <tuple>

namespace halcyra {

// Which file a path names, as the file system answers it: two paths name one file when their
// identities are equal, whatever their spelling (a folder that ignores letter case, a link).
struct FileIdentity {
  quint64 device = 0;
  quint64 inode = 0;
  bool operator<(const FileIdentity& other) const {
    return std::tie(device, inode) < std::tie(other.device, other.inode);
  }
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The identity of the file the path leads to, links followed; none when it leads nowhere.
std::optional<FileIdentity> IdentityOf(const QString& path);
// The identity of the path's own entry: a link's own, not its target's.
std::optional<FileIdentity> EntryIdentityOf(const QString& path);

}  // namespace halcyra
