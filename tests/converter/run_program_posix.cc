/*
 * Starts a program in a forked child whose stderr goes into a pipe, optionally moving it to
 * another folder, redirecting stdin and stdout, or running a caller hook before execv. The parent
 * reads the pipe to its end, then waits for the child and keeps its exit status. Both public
 * functions go through the one helper.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_program.h"

namespace halcyra::converter::testing {
namespace {

// Runs `argv` in a forked child set up by `place` and `in_child`.
ProgramResult Run(const ProgramPlace& place, const std::vector<std::string>& argv,
                  const std::function<bool()>& in_child) {
  ProgramResult result;
  int pipe_fds[2];
  // Without a pipe nothing is started and exit_code stays -1.
  if (pipe(pipe_fds) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    // Both original pipe ends are closed in the child, leaving only stderr as a writer.
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    // Setup failures exit with 127, as a failed execv does; input and output are opened after
    // chdir, so relative paths are taken from `folder`.
    if (!place.folder.empty() && chdir(place.folder.c_str()) != 0) _exit(127);
    if (!place.input.empty()) {
      const int fd = open(place.input.c_str(), O_RDONLY);
      if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) _exit(127);
      close(fd);
    }
    if (!place.output.empty()) {
      const int fd = open(place.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(127);
      close(fd);
    }
    if (in_child && !in_child()) _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path to the program.
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent's write end must close, or the read below would never see end of file.
  close(pipe_fds[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
    result.stderr_text.append(buffer, got);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal leaves exit_code at -1.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv,
                         const std::function<bool()>& in_child) {
  return Run({}, argv, in_child);
}

ProgramResult RunProgramIn(const ProgramPlace& place, const std::vector<std::string>& argv) {
  return Run(place, argv, nullptr);
}

}  // namespace halcyra::converter::testing
