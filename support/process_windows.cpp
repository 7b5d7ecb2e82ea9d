#include <windows.h>

#include <string>

#include "support/process.h"
#include "support/system_message.h"
#include "support/text.h"

namespace sarn {
namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// "error 2: The system cannot find the file specified."
std::string ErrorText(DWORD error) {
  return "error " + std::to_string(error) + ": " + SystemMessage(error);
}

// The programs started to end with this process. The job is never closed: the system closes it
// when this process ends, however it ends, and so ends every program in it.
HANDLE EndingJob() {
  static const HANDLE job = [] {
    const HANDLE created = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (created && !SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits,
                                            sizeof limits)) {
      CloseHandle(created);
      return HANDLE{};
    }
    return created;
  }();
  return job;
}

// Hands the child its own log and no other handle, although other threads may be starting programs
// with inheritable logs of their own.
class LogRedirection {
 public:
  explicit LogRedirection(const std::filesystem::path& log_file) {
    if (log_file.empty()) return;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    log_ = CreateFileW(log_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log_ == INVALID_HANDLE_VALUE) return;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (InitializeProcThreadAttributeList(list, 1, 0, &size)) attributes_ = list;
  }
  LogRedirection(const LogRedirection&) = delete;

  ~LogRedirection() {
    const DWORD error = GetLastError();
    if (attributes_) DeleteProcThreadAttributeList(attributes_);
    if (log_ != INVALID_HANDLE_VALUE) CloseHandle(log_);
    SetLastError(error);
  }

  // For whoever reads the log when the program did not start. Nothing without a log.
  void Note(const std::string& line) {
    if (log_ == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(log_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

  bool ApplyTo(STARTUPINFOEXW& startup) {
    if (!attributes_ ||
        !UpdateProcThreadAttribute(attributes_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &log_,
                                   sizeof log_, nullptr, nullptr)) {
      return false;
    }
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = startup.StartupInfo.hStdError = log_;
    startup.lpAttributeList = attributes_;
    return true;
  }

 private:
  HANDLE log_ = INVALID_HANDLE_VALUE;
  std::vector<uint8_t> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST attributes_ = nullptr;
};

}  // namespace

std::optional<Process> Process::Start(const ProcessOptions& options) {
  std::wstring command_line = ToWide(JoinCommandLine(options.arguments));
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  LogRedirection log(options.log_file);
  const bool redirected = log.ApplyTo(startup);

  DWORD flags = redirected ? EXTENDED_STARTUPINFO_PRESENT : 0;
  if (options.background) flags |= CREATE_NO_WINDOW | BELOW_NORMAL_PRIORITY_CLASS;
  // Suspended until it is in the job, so that nothing it starts escapes.
  const HANDLE job = options.ends_with_caller ? EndingJob() : nullptr;
  if (job) flags |= CREATE_SUSPENDED;
  const wchar_t* folder = options.working_folder.empty() ? nullptr : options.working_folder.c_str();
  const std::string program = options.arguments.empty() ? "" : options.arguments.front();
  PROCESS_INFORMATION started{};
  const auto create = [&] {
    return CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, redirected, flags,
                          nullptr, folder, &startup.StartupInfo, &started);
  };
  bool created = create();
  // Wine, now and then, cannot map a new process's shared data page, and reports an internal
  // error; the next try succeeds. Windows gives this error for no cause that a retry would hurt.
  if (!created && GetLastError() == ERROR_INTERNAL_ERROR) {
    log.Note("Could not start " + program + ": " + ErrorText(ERROR_INTERNAL_ERROR) +
             ". Trying once more.");
    created = create();
  }
  if (!created) {
    const DWORD error = GetLastError();
    log.Note("Could not start " + program + ": " + ErrorText(error));
    SetLastError(error);
    return std::nullopt;
  }
  if (job) {
    AssignProcessToJobObject(job, started.hProcess);
    ResumeThread(started.hThread);
  }
  CloseHandle(started.hThread);
  return Process(reinterpret_cast<intptr_t>(started.hProcess));
}

Process::~Process() {
  if (handle_ != 0) CloseHandle(AsHandle(handle_));
}

std::optional<int> Process::WaitFor(std::chrono::milliseconds limit) {
  if (exit_code_) return exit_code_;
  const DWORD result = WaitForSingleObject(AsHandle(handle_), static_cast<DWORD>(limit.count()));
  if (result == WAIT_TIMEOUT) return std::nullopt;
  DWORD code = 1;
  if (result == WAIT_OBJECT_0) GetExitCodeProcess(AsHandle(handle_), &code);
  return exit_code_ = static_cast<int>(code);
}

void Process::Terminate() {
  if (!exit_code_) TerminateProcess(AsHandle(handle_), 1);
  Wait();
}

}  // namespace sarn
