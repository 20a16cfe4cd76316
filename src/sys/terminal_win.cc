/*
 * Lets console streams take the escape sequence that erases a line, and ties a window program's
 * unredirected output to its parent's console.
 */
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "sys/terminal.h"

namespace halcyra {

bool IsLineTerminal(std::FILE* stream) {
  if (::_isatty(::_fileno(stream)) == 0) return false;
  HANDLE console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  DWORD mode = 0;
  if (!::GetConsoleMode(console, &mode)) return false;
  // False when the console refuses virtual terminal processing.
  return ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void UseParentConsole() {
  // A stream already led to a file or a pipe stays there.
  const bool out_free = ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN;
  const bool err_free = ::GetFileType(::GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_UNKNOWN;
  // FILE_TYPE_UNKNOWN means nothing is behind the handle; when both streams already lead
  // somewhere, no console is attached.
  if ((!out_free && !err_free) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (out_free) std::freopen("CONOUT$", "w", stdout);
  if (err_free) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace halcyra
