#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace halcyra {

// True for a folder that belongs to `uid` and that nobody else may write into.
bool IsPrivateFolder(const struct stat& st, uid_t uid);

}  // namespace halcyra
