#include "run_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace halcyra::converter::testing {

ProgramResult RunProgram(const std::vector<std::string>& argv,
                         const std::function<bool()>& in_child) {
  ProgramResult result;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (in_child && !in_child()) _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
    result.stderr_text.append(buffer, got);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

std::string ConverterPath() { return NCONVERT_PATH; }

ProgramResult RunConverter(const std::vector<std::string>& args,
                           const std::function<bool()>& in_child) {
  std::vector<std::string> argv = {ConverterPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, in_child);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace halcyra::converter::testing
