/*
 * Any terminal takes line rewrites; console attaching does nothing here.
 */
#include <unistd.h>

#include "sys/terminal.h"

namespace halcyra {

bool IsLineTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

void UseParentConsole() {}

}  // namespace halcyra
