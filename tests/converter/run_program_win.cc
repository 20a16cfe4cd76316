#include <windows.h>

#include <stdexcept>

#include "run_program.h"

namespace halcyra::converter::testing {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// One argument as the C runtime's command-line parser gives it back.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L'"';
}

// An inheritable copy of one of this process's standard handles, or the null device.
HANDLE InheritableStd(DWORD which, DWORD access, SECURITY_ATTRIBUTES* inherit) {
  const HANDLE own = GetStdHandle(which);
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (own != nullptr && own != INVALID_HANDLE_VALUE &&
      DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                      DUPLICATE_SAME_ACCESS)) {
    return copy;
  }
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, inherit, OPEN_EXISTING, 0,
                     nullptr);
}

void CloseValid(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

}  // namespace

ProgramResult RunProgramIn(const ProgramPlace& place, const std::vector<std::string>& argv) {
  ProgramResult result;
  if (argv.empty()) return result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // stderr goes to a file read once the program has ended, not to a pipe read to its end: a
  // process wine starts beside the program (its services, on the first start of a session) can
  // inherit the pipe and hold it open long after the program is gone.
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"err", 0, name) == 0)
    return result;
  const HANDLE errors = CreateFileW(
      name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  const HANDLE input = place.input.empty()
                           ? InheritableStd(STD_INPUT_HANDLE, GENERIC_READ, &inherit)
                           : CreateFileW((place.folder / place.input).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
  const HANDLE output = place.output.empty()
                            ? InheritableStd(STD_OUTPUT_HANDLE, GENERIC_WRITE, &inherit)
                            : CreateFileW((place.folder / place.output).c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);

  // A program named by a path is found from this process's folder, whatever `place.folder` is.
  std::filesystem::path program(Wide(argv[0]));
  if (program.has_parent_path()) program = std::filesystem::absolute(program);
  std::wstring command_line = Quoted(program.wstring());
  for (size_t i = 1; i < argv.size(); ++i) command_line += L' ' + Quoted(Wide(argv[i]));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = errors;
  PROCESS_INFORMATION process{};
  const bool started =
      errors != INVALID_HANDLE_VALUE && input != INVALID_HANDLE_VALUE &&
      output != INVALID_HANDLE_VALUE &&
      CreateProcessW(program.has_parent_path() ? program.c_str() : nullptr, command_line.data(),
                     nullptr, nullptr, TRUE, 0, nullptr,
                     place.folder.empty() ? nullptr : place.folder.c_str(), &startup, &process);
  CloseValid(input);
  CloseValid(output);
  if (!started) {
    CloseValid(errors);
    result.exit_code = 127;
    return result;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  // A crash ends the process with an NTSTATUS (0xC0000005 and the like), not an exit.
  if (GetExitCodeProcess(process.hProcess, &code) && code < 0xC0000000)
    result.exit_code = static_cast<int>(code);
  CloseValid(process.hThread);
  CloseValid(process.hProcess);

  SetFilePointer(errors, 0, nullptr, FILE_BEGIN);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(errors, buffer, sizeof buffer, &got, nullptr) && got > 0)
    result.stderr_text.append(buffer, got);
  CloseValid(errors);
  // As a text-mode read gives it: the C runtime ends a Windows program's lines in CR LF.
  for (size_t at = 0; (at = result.stderr_text.find("\r\n", at)) != std::string::npos;)
    result.stderr_text.erase(at, 1);
  return result;
}

ProgramResult RunProgram(const std::vector<std::string>& argv,
                         const std::function<bool()>& in_child) {
  if (in_child) throw std::logic_error("code run in a child process needs fork: not on Windows");
  return RunProgramIn({}, argv);
}

}  // namespace halcyra::converter::testing
