// nconvert: the first page of a TIFF file to a baseline JPEG next to it.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli.h"
#include "convert_error.h"
#include "convert_file.h"

int main(int argc, char** argv) {
  using halcyra::converter::ConvertError;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto options = halcyra::converter::ParseCli(args);
  if (!options) {
    std::fprintf(stderr, "%s\n", halcyra::converter::kUsage);
    return 2;
  }
  std::string reason;
  try {
    std::string warning = halcyra::converter::ConvertFile(options->input, options->quality);
    // The page is delivered; what it lacks is said in one line, which the job shows.
    if (!warning.empty()) {
      for (char& c : warning) {
        if (c == '\n' || c == '\r') c = ' ';
      }
      std::fprintf(stderr, "nconvert: %s: warning: %s\n", options->input.c_str(), warning.c_str());
    }
    return 0;
  } catch (const ConvertError& error) {
    reason = error.what();
  } catch (const std::bad_alloc&) {
    reason = "out of memory";
  } catch (const std::exception& error) {
    reason = error.what();
  }
  // Callers read exactly one line.
  for (char& c : reason) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "nconvert: %s: %s\n", options->input.c_str(), reason.c_str());
  return 1;
}
