// page_splitter: every page of a TIFF file into a single-page TIFF file of its own.
#include <tiffio.h>

#include <cstdio>

#include "split_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: page_splitter INPUT PREFIX\n");
    return 2;
  }
  // Each file's messages go to its own handlers; the few libtiff still sends to the process-wide
  // ones would be extra lines.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  return halcyra::splitter::SplitFile(argv[1], argv[2], stderr, stdout);
}
