/*
 * Starts a script through the system shell in a process group of its own and optionally waits for
 * it to end, mapping failures onto RuntimeError numbers. ShellOpen checks the file and folder,
 * then starts the process. An operating-system failure passes through ShellCodeForErrno into
 * ShellOpenFailure. ShellOpenAndWait catches that failure and returns it as a number from
 * WaitResultForFailure. Otherwise it runs an event loop until the process finishes, bounded by a
 * WaitControl's time limit. The WaitControl shares the running process with the wait, so Stop can
 * kill it along with every tracked background process.
 */
#include "sys/shell_open.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <limits>

#include "sys/runtime_error.h"
#include "sys/shell_platform.h"
#include "sys/tool_process.h"

namespace halcyra {
namespace {

// kObjectErrorOffset plus 1048: -2147221504 + 1048 = -2147220456.
constexpr int kShellFailureBase = -2147220456;  // the object-error offset + 1048
constexpr qsizetype kMaxErrorOutput = 8192;

const char* const kGenericFailure =
    "An error occurred occurred whilst trying to open or print the selected file.";

}  // namespace

RuntimeError ShellOpenFailure(int code) {
  switch (code) {
    case 0:
    case 8:
      // Code 0 and code 8 both mean memory ran out.
      return RuntimeError(kOutOfMemory, QStringLiteral("Out of memory"));
    case 2:
      return RuntimeError(kFileNotFound, QStringLiteral("File not found"));
    case 3:
      return RuntimeError(kPathNotFound, QStringLiteral("Path not found"));
    case 5:
      return RuntimeError(kPathFileAccessError, QStringLiteral("Path/file access error"));
    case 11:
      // Codes without a runtime number of their own are offset from the base, for example 27 gives
      // -2147220429.
      return RuntimeError(kShellFailureBase + code,
                          QStringLiteral("The executable file is invalid or corrupt"));
    case 26:
      return RuntimeError(kPathFileAccessError, QStringLiteral("A sharing violation occurred."));
    case 27:
      return RuntimeError(kShellFailureBase + code,
                          QStringLiteral("This file type does not have a valid file association."));
    case 28:
      return RuntimeError(286, QStringLiteral("The file could not be opened due to time out. "
                                              "Please try again in a moment."));
    case 29:
      return RuntimeError(285, QStringLiteral("The file could not be opened because the DDE "
                                              "transaction failed. Please try again in a moment."));
    case 30:
      return RuntimeError(285,
                          QStringLiteral("The file could not be opened because the target "
                                         "application is busy. Please try again in a moment."));
    case 31:
      return RuntimeError(kShellFailureBase + code,
                          QStringLiteral("No application is associated with this file type."));
    case 32:
      return RuntimeError(48, QStringLiteral("The specified dynamic-link library was not found."));
    default:
      // This covers code 1 from ShellCodeForErrno as well as any other code.
      return RuntimeError(kShellFailureBase + code, QString::fromLatin1(kGenericFailure));
  }
}

int ShellCodeForErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return 2;
    case EACCES:
    case EPERM:
      return 5;
    case ENOMEM:
      return 8;
    default:
      return 1;
  }
}

int EffectiveWindowState(const QString& file, int window_state, const QString& parameters,
                         const QString& folder) {
  // Any ".EXE" in the name, in any case, hides the window. With neither parameters nor a folder,
  // the state is always kShowNormal, so "run.exe" alone gives 1.
  if (file.toUpper().contains(QLatin1String(".EXE"))) window_state = kHide;
  return parameters.isEmpty() && folder.isEmpty() ? kShowNormal : window_state;
}

int NormalizedWindowState(std::optional<int> window_state) {
  // A missing state, or one outside 0..6, becomes 6. For example, 7 becomes 6.
  if (!window_state || *window_state < 0 || *window_state > 6) return kMinimize;
  return *window_state;
}

int WaitResultForFailure(int number) {
  // The sum is done in 64 bits so it cannot overflow. kFileNotFound gives 53 - 2147221504 =
  // -2147221451. A shell-based number such as -2147220429 would fall below the int range and gives
  // 0.
  const qint64 sum = static_cast<qint64>(number) + kObjectErrorOffset;
  if (sum < std::numeric_limits<int>::min() || sum > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(sum);
}

int ShellOpen(QProcess& process, const QString& file, int window_state, const QString& parameters,
              const QString& folder, const QString& verb) {
  // A script has no window here; the state is worked out as the shell would, and unused.
  (void)EffectiveWindowState(file, window_state, parameters, folder);
  (void)verb;
  // The file is checked first, then the folder. An empty folder is skipped, but an empty file is
  // still checked.
  for (const auto& [path, is_folder] : {std::pair{file, false}, std::pair{folder, true}}) {
    if (is_folder && path.isEmpty()) continue;
    if (const int err = PathErrno(path, is_folder); err != 0) {
      throw ShellOpenFailure(ShellCodeForErrno(err));
    }
  }
  SetScriptCommand(process, file, parameters);
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  // Standard output is discarded, while stderr stays readable for ShellOpenAndWait.
  process.setStandardOutputFile(QProcess::nullDevice());
  // A group of its own, so that a stop reaches the tools the script starts.
  PrepareOwnGroup(process);
  process.start();
  // This waits for the start with no time limit.
  if (!process.waitForStarted(-1)) throw ShellOpenFailure(ShellCodeForErrno(StartErrno(process)));
  // This runs after the start, once the process exists.
  JoinOwnGroup(process);
  return kShellStarted;
}

WaitControl::WaitControl() = default;
WaitControl::~WaitControl() = default;

void WaitControl::Stop() {
  // The flag is set first, so a wait or Track that begins later kills its process at once.
  stopped_ = true;
  Kill();
  for (QProcess* process : tracked_) KillProcessGroup(*process);
}

void WaitControl::Track(QProcess* process) {
  tracked_.insert(process);
  // A process tracked after a Stop is killed immediately.
  if (stopped_) KillProcessGroup(*process);
}

void WaitControl::Untrack(QProcess* process) { tracked_.erase(process); }

void WaitControl::Kill() {
  // This only reaches the process of the wait that is in progress. Tracked processes are left to
  // Stop.
  if (running_ != nullptr) KillProcessGroup(*running_);
}

int ShellOpenAndWait(const QString& file, int& window_state, const QString& folder,
                     WaitControl* control) {
  // The state is written back through the reference, so the caller sees the value used.
  window_state = NormalizedWindowState(window_state);
  if (control != nullptr) {
    // The results of an earlier wait are cleared before this one can fail.
    control->timed_out_ = false;
    control->error_output_.clear();
  }
  QProcess process;
  try {
    ShellOpen(process, file, window_state, QString(), folder, QStringLiteral("open"));
  } catch (const RuntimeError& error) {
    // A start failure becomes the return value, so this function never raises.
    return WaitResultForFailure(error.number());
  }
  QString error_output;
  QObject::connect(&process, &QProcess::readyReadStandardError, [&] {
    error_output += QString::fromLocal8Bit(process.readAllStandardError());
    // Only the last 8192 characters are kept, so a noisy script cannot grow this without limit.
    if (error_output.size() > kMaxErrorOutput) error_output = error_output.right(kMaxErrorOutput);
  });
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer limit;
  limit.setSingleShot(true);
  // The limit counts only while the process runs: a dialog's own event loop may keep this wait
  // from returning long after the process ended, and that is no time-out.
  QObject::connect(&process, &QProcess::finished, &limit, &QTimer::stop);
  bool killed_by_limit = false;
  if (control != nullptr) {
    control->running_ = &process;
    QObject::connect(&limit, &QTimer::timeout, [&] {
      // A time-out that fires after the process has already ended kills nothing and does not
      // count.
      if (process.state() == QProcess::NotRunning) return;
      killed_by_limit = true;
      control->Kill();
    });
    limit.start(control->time_limit);
    // A Stop that came before this wait kills the new process at once.
    if (control->stopped_) control->Kill();
  }
  // The loop handles window events as they come and ends the moment the process does.
  if (process.state() != QProcess::NotRunning) loop.exec();
  process.waitForFinished(-1);  // already ended; collects the status
  error_output += QString::fromLocal8Bit(process.readAllStandardError());
  if (control != nullptr) {
    control->running_ = nullptr;
    // This trims again after the final read of stderr.
    control->error_output_ = error_output.right(kMaxErrorOutput);
    // A process that ended by itself just before the kill reached it was not timed out.
    control->timed_out_ =
        killed_by_limit && !control->stopped_ && process.exitStatus() == QProcess::CrashExit;
  }
  // A crash, including a kill, gives -1, and a normal exit gives its exit code.
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int ShellOpenAndWait(const QString& file, const QString& folder, WaitControl* control) {
  // The state starts at 6, and the value written back is discarded.
  int window_state = NormalizedWindowState(std::nullopt);
  return ShellOpenAndWait(file, window_state, folder, control);
}

}  // namespace halcyra
