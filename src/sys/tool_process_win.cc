#include <windows.h>

#include <QVariant>

#include "sys/tool_process.h"

namespace halcyra {
namespace {

// Where a process keeps the start's PROCESS_INFORMATION (Qt's own, valid while it runs) and
// its job object.
constexpr char kStartInfoProperty[] = "halcyra_start_info";
constexpr char kJobProperty[] = "halcyra_job";
// The exit code Qt gives a process it kills, and so takes for a kill (qprocess_win.cpp).
constexpr UINT kKilledExitCode = 0xf291;

HANDLE JobOf(const QProcess& process) {
  return reinterpret_cast<HANDLE>(process.property(kJobProperty).value<quintptr>());
}

}  // namespace

void PrepareOwnGroup(QProcess& process) {
  // Created suspended, so that it joins its job before it can start anything of its own.
  process.setCreateProcessArgumentsModifier([&process](QProcess::CreateProcessArguments* args) {
    args->flags |= CREATE_SUSPENDED | CREATE_NO_WINDOW;
    process.setProperty(kStartInfoProperty,
                        QVariant::fromValue(reinterpret_cast<quintptr>(args->processInformation)));
  });
}

// The job's handle is this program's alone, and it kills the group when it closes.
void PrepareToolGroup(QProcess& process) { PrepareOwnGroup(process); }

void JoinOwnGroup(QProcess& process) {
  const auto* info = reinterpret_cast<const PROCESS_INFORMATION*>(
      process.property(kStartInfoProperty).value<quintptr>());
  process.setProperty(kStartInfoProperty, QVariant());
  if (info == nullptr || info->hThread == nullptr) return;
  // Each start has a job of its own, closed when the process object goes.
  if (HANDLE job = ::CreateJobObjectW(nullptr, nullptr)) {
    // Whatever is left of the group ends with the last handle, this program's included.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    if (::AssignProcessToJobObject(job, info->hProcess)) {
      process.setProperty(kJobProperty, QVariant::fromValue(reinterpret_cast<quintptr>(job)));
      QObject::connect(&process, &QObject::destroyed, [job] { ::CloseHandle(job); });
    } else {
      ::CloseHandle(job);  // a kill then reaches the process alone
    }
  }
  ::ResumeThread(info->hThread);
}

void KillProcessGroup(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  if (HANDLE job = JobOf(process)) ::TerminateJobObject(job, kKilledExitCode);
  process.kill();
}

std::optional<int> ExitStatusOf(const QProcess& process) {
  if (process.error() == QProcess::FailedToStart) return std::nullopt;
  if (process.exitStatus() == QProcess::CrashExit) {
    return static_cast<UINT>(process.exitCode()) == kKilledExitCode ? 128 + 9 : 128 + 11;
  }
  return process.exitCode();
}

}  // namespace halcyra
