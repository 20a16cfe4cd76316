/*
 * Decodes each argv entry through PathFromNative, so bytes that are not UTF-8 survive.
 */
#include "sys/path_helpers.h"
#include "sys/program_arguments.h"

namespace halcyra {

QStringList ProgramArguments(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(PathFromNative(argv[i]));
  return arguments;
}

}  // namespace halcyra
