// page_splitter: every page of a TIFF file into a single-page TIFF file of its own; with
// -serve, one such command line per request line read from stdin.
#include <tiffio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "serve_loop.h"
#include "split_file.h"

namespace {

int SplitOne(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: page_splitter INPUT PREFIX\n");
    return 2;
  }
  return halcyra::splitter::SplitFile(args[0], args[1], stderr, stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Each file's messages go to its own handlers; the few libtiff still sends to the process-wide
  // ones would be extra lines.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args == std::vector<std::string>{halcyra::serve::kServeOption}) {
    return halcyra::serve::ServeRequests("tiffsplit", SplitOne);
  }
  return SplitOne(args);
}
