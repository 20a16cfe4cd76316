// nconvert: the first page of a TIFF file to a baseline JPEG next to it; with -serve, one such
// command line per request line read from stdin.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli.h"
#include "convert_error.h"
#include "convert_file.h"
#include "serve_loop.h"

namespace {

int ConvertOne(const std::vector<std::string>& args) {
  using halcyra::converter::ConvertError;
  const auto options = halcyra::converter::ParseCli(args);
  if (!options) {
    std::fprintf(stderr, "%s\n", halcyra::converter::kUsage);
    return 2;
  }
  std::string reason;
  try {
    std::string warning = halcyra::converter::ConvertFile(options->input, options->encode);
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

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args == std::vector<std::string>{halcyra::serve::kServeOption}) {
    return halcyra::serve::ServeRequests("nconvert", ConvertOne);
  }
  return ConvertOne(args);
}
