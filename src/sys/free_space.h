#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace halcyra {

// The bytes an unprivileged writer may still put on the file system holding `folder`; none
// when it cannot be asked.
std::optional<std::uint64_t> FreeBytes(const QString& folder);
// The bytes of the file `path` leads to; 0 when it cannot be examined.
std::uint64_t FileBytes(const QString& path);

// The system's words for a file system that is full (and for a used-up quota, where there are
// quotas), as a program's error output carries them.
QStringList NoSpaceTexts();

}  // namespace halcyra
