/*
 * Takes the arguments from the system's UTF-16 command line. When that line cannot be split, or it
 * gives a count other than argc, it falls back to decoding argv through PathFromNative.
 */
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "sys/path_helpers.h"
#include "sys/program_arguments.h"

namespace halcyra {

QStringList ProgramArguments(int argc, const char* const* argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  QStringList arguments;
  if (wide == nullptr || count != argc) {
    for (int i = 0; i < argc; ++i) arguments.append(PathFromNative(argv[i]));
  } else {
    for (int i = 0; i < count; ++i) arguments.append(QString::fromWCharArray(wide[i]));
  }
  // The array is freed whichever branch ran.
  if (wide != nullptr) ::LocalFree(wide);
  return arguments;
}

}  // namespace halcyra
