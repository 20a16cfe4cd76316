#include "serve_loop.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "request_line.h"

#ifdef _WIN32
#include <io.h>
#define dup2 _dup2
#define close _close
#define open _open
#define fdopen _fdopen
constexpr char kNullDevice[] = "NUL";
int KeptCopy(int fd) { return _dup(fd); }
constexpr int kOutputFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT;
constexpr int kNullFlags = _O_WRONLY | _O_NOINHERIT;
// Request lines end in LF alone, as the job writes them.
void ReadRequestsAsBytes() { _setmode(_fileno(stdin), _O_BINARY); }
#else
#include <unistd.h>
constexpr char kNullDevice[] = "/dev/null";
// A copy of `fd` that no program the tool starts inherits.
int KeptCopy(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 3); }
constexpr int kOutputFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
constexpr int kNullFlags = O_WRONLY | O_CLOEXEC;
void ReadRequestsAsBytes() {}
#endif

namespace halcyra::serve {
namespace {

constexpr int kUnreadable = 126;

bool ReadLine(std::FILE* in, std::string& line) {
  line.clear();
  int c = 0;
  while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
  return c != EOF || !line.empty();
}

// The request's number as the line gives it: its first field when that is digits alone, "0"
// otherwise (a number the job never gives).
std::string RequestNumber(const std::string& line) {
  const std::string number = line.substr(0, line.find(' '));
  const bool digits = !number.empty() && number.size() <= 20 &&
                      number.find_first_not_of("0123456789") == std::string::npos;
  return digits ? number : "0";
}

// Runs one request; `message` gets why it could not be run at all.
int RunOne(const char* tool_name, const ToolMain& tool, const std::string& line,
           std::string& message) {
  const auto fields = DecodeRequest(line);
  if (!fields || fields->size() < 2 || RequestNumber(line) == "0") {
    message = std::string(tool_name) + ": not a request line";
    return kUnreadable;
  }
  const std::string& file = (*fields)[1];
  const int output = open(file.c_str(), kOutputFlags, 0600);
  if (output < 0) {
    message = std::string(tool_name) + ": " + EncodeRequest({file}) + ": " + std::strerror(errno);
    return kUnreadable;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(output, 1);
  dup2(output, 2);
  close(output);
  int status = 1;
  try {
    status = tool(std::vector<std::string>(fields->begin() + 2, fields->end()));
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", tool_name);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", tool_name, error.what());
  }
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

}  // namespace

int ServeRequests(const char* tool_name, const ToolMain& tool) {
  // Replies go to the pipe the job reads; the tool's own output never reaches it.
  const int replies_fd = KeptCopy(1);
  const int errors = KeptCopy(2);
  const int null_fd = open(kNullDevice, kNullFlags);
  if (replies_fd < 0 || errors < 0 || null_fd < 0) {
    std::fprintf(stderr, "%s: cannot serve requests: %s\n", tool_name, std::strerror(errno));
    return 1;
  }
  // Replies end in LF alone on every platform.
  std::FILE* replies = fdopen(replies_fd, "wb");
  if (replies == nullptr) return 1;
  dup2(null_fd, 1);
  ReadRequestsAsBytes();
  std::string line;
  while (ReadLine(stdin, line)) {
    std::string message;
    const int status = RunOne(tool_name, tool, line, message);
    dup2(null_fd, 1);
    dup2(errors, 2);
    std::fprintf(replies, "%s status %d%s%s\n", RequestNumber(line).c_str(), status,
                 message.empty() ? "" : " ", message.c_str());
    if (std::fflush(replies) != 0) return 1;  // nobody reads the replies any more
  }
  return 0;
}

}  // namespace halcyra::serve
