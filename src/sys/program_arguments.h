#pragma once

#include <QStringList>

namespace halcyra {

// The program's arguments as text, its own name first, each exactly as given: bytes that are no
// UTF-8 survive (PathFromNative); on Windows they are read as the system keeps them, in UTF-16,
// whatever the code page of `argv`.
QStringList ProgramArguments(int argc, const char* const* argv);

}  // namespace halcyra
