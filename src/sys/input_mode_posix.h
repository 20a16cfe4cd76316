#pragma once

#include <sys/stat.h>

namespace halcyra {

// What may be an input of a job, in one place: a regular file, links followed. A pipe would
// block whoever opens it, a device could be read for ever.
inline bool MayBeInputMode(mode_t mode) { return S_ISREG(mode); }

}  // namespace halcyra
