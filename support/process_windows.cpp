#include <windows.h>
// After windows.h.
#include <winternl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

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

// How far a program in a job has come. Wine gives a process its environment block as it starts,
// and a process that has ended has closed its handles.
enum class Stage {
  kBeforeStart,  // It has not run its first instruction.
  kRunning,      // It has started and not ended.
  kDone,         // It has ended, or cannot be opened any more.
};

Stage StageOf(DWORD id) {
  using Query = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
  static const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, id);
  if (!process) return Stage::kDone;
  PROCESS_BASIC_INFORMATION basic{};
  Stage stage = Stage::kRunning;
  if (WaitForSingleObject(process, 0) != WAIT_TIMEOUT) {
    stage = Stage::kDone;
  } else if (query && query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
             basic.PebBaseAddress == nullptr) {
    stage = Stage::kBeforeStart;
  }
  CloseHandle(process);
  return stage;
}

// Whether the predicate holds for the stage of each program in the job; nothing when the job
// cannot be asked or lists none.
template <typename Predicate>
std::optional<bool> EachProgram(HANDLE job, Predicate predicate) {
  std::array<ULONG_PTR, 64> buffer{};
  const auto& ids = *reinterpret_cast<const JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  constexpr size_t kFirst =
      offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList) / sizeof(ULONG_PTR);
  if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, buffer.data(), sizeof buffer,
                                 nullptr)) {
    return std::nullopt;
  }
  const size_t count = std::min<size_t>(ids.NumberOfProcessIdsInList, buffer.size() - kFirst);
  if (count == 0) return std::nullopt;
  return std::all_of(buffer.begin() + kFirst, buffer.begin() + kFirst + count,
                     [&](ULONG_PTR id) { return predicate(StageOf(static_cast<DWORD>(id))); });
}

// Until the last program in the job is gone, and with it every handle that they held; but for
// those that never started. Under Wine a program that is ended after its creation but before it has
// started hangs for ever, out of the system's sight, and counts in the job for ever: it runs
// nothing, and waiting for it would never end. Wine may also count such a program in the job
// without listing it, or list one that has ended, so only a listed program that runs is waited
// for.
void WaitUntilEmpty(HANDLE job) {
  constexpr DWORD kLongestPause = 10;
  for (DWORD pause = 1;; pause = std::min(2 * pause, kLongestPause)) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr) ||
        accounting.ActiveProcesses == 0 ||
        EachProgram(job, [](Stage stage) { return stage != Stage::kRunning; }).value_or(true)) {
      return;
    }
    Sleep(pause);
  }
}

// Since a program that is ended before it has started hangs for ever under Wine, this waits until
// every program in the job has started, or for a few seconds: one whose creator was ended before it
// could start it never will.
void WaitUntilStarted(HANDLE job) {
  constexpr DWORD kLongestPause = 10;
  constexpr ULONGLONG kPatienceMs = 5000;
  const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
  for (DWORD pause = 1; GetTickCount64() < deadline; pause = std::min(2 * pause, kLongestPause)) {
    if (EachProgram(job, [](Stage stage) { return stage != Stage::kBeforeStart; }).value_or(true)) {
      return;
    }
    Sleep(pause);
  }
}

// What a new program is given as it is created.
class AttributeList {
 public:
  AttributeList() {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, kCount, 0, &size);
    storage_.resize(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (InitializeProcThreadAttributeList(list, kCount, 0, &size)) list_ = list;
  }
  AttributeList(const AttributeList&) = delete;
  ~AttributeList() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }

  // The value is read when the program is created, and must live until then.
  bool Set(DWORD_PTR attribute, void* value, size_t size) {
    if (!list_ || !UpdateProcThreadAttribute(list_, 0, attribute, value, size, nullptr, nullptr)) {
      return false;
    }
    used_ = true;
    return true;
  }

  // Null when nothing was set.
  LPPROC_THREAD_ATTRIBUTE_LIST Used() const { return used_ ? list_ : nullptr; }

 private:
  static constexpr DWORD kCount = 2;  // The inherited handles and the jobs.

  std::vector<uint8_t> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  bool used_ = false;
};

// Hands the child its own log and no other handle, although other threads may be starting programs
// with inheritable logs of their own.
class LogRedirection {
 public:
  explicit LogRedirection(const std::filesystem::path& log_file) {
    if (log_file.empty()) return;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    log_ = CreateFileW(log_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  LogRedirection(const LogRedirection&) = delete;

  ~LogRedirection() {
    const DWORD error = GetLastError();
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

  bool ApplyTo(STARTUPINFOEXW& startup, AttributeList& attributes) {
    if (log_ == INVALID_HANDLE_VALUE ||
        !attributes.Set(PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &log_, sizeof log_)) {
      return false;
    }
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = startup.StartupInfo.hStdError = log_;
    return true;
  }

 private:
  HANDLE log_ = INVALID_HANDLE_VALUE;
};

// The jobs that a program ending with its caller belongs to from its first instruction: the ending
// job, and inside it one of the program's own, through which Terminate() ends all that it started.
// Where the system cannot name jobs at creation, the program starts suspended and joins them before
// it runs.
class Jobs {
 public:
  explicit Jobs(bool ends_with_caller) {
    if (!ends_with_caller || !(jobs_[0] = EndingJob())) return;
    jobs_[1] = CreateJobObjectW(nullptr, nullptr);
    count_ = jobs_[1] ? 2 : 1;
  }
  Jobs(const Jobs&) = delete;
  ~Jobs() {
    if (jobs_[1]) CloseHandle(jobs_[1]);
  }

  // The creation flags that joining needs.
  DWORD ApplyTo(AttributeList& attributes) {
    if (count_ == 0) return 0;
    named_ = attributes.Set(PROC_THREAD_ATTRIBUTE_JOB_LIST, jobs_, count_ * sizeof(HANDLE));
    return named_ ? 0 : CREATE_SUSPENDED;
  }

  void Join(const PROCESS_INFORMATION& started) {
    if (count_ == 0 || named_) return;
    for (size_t i = 0; i < count_; ++i) AssignProcessToJobObject(jobs_[i], started.hProcess);
    ResumeThread(started.hThread);
  }

  // The program's own job, for the caller to close; null without one.
  HANDLE Release() { return std::exchange(jobs_[1], nullptr); }

 private:
  HANDLE jobs_[2] = {};
  size_t count_ = 0;
  bool named_ = false;
};

}  // namespace

std::optional<Process> Process::Start(const ProcessOptions& options) {
  std::wstring command_line = ToWide(JoinCommandLine(options.arguments));
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  AttributeList attributes;
  LogRedirection log(options.log_file);
  const bool redirected = log.ApplyTo(startup, attributes);
  Jobs jobs(options.ends_with_caller);

  DWORD flags = jobs.ApplyTo(attributes);
  startup.lpAttributeList = attributes.Used();
  if (startup.lpAttributeList) flags |= EXTENDED_STARTUPINFO_PRESENT;
  if (options.background) flags |= CREATE_NO_WINDOW | BELOW_NORMAL_PRIORITY_CLASS;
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
  jobs.Join(started);
  CloseHandle(started.hThread);
  return Process(reinterpret_cast<intptr_t>(started.hProcess),
                 reinterpret_cast<intptr_t>(jobs.Release()));
}

Process::~Process() {
  if (handle_ != 0) CloseHandle(AsHandle(handle_));
  if (group_ != 0) CloseHandle(AsHandle(group_));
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
  if (group_ != 0) {
    WaitUntilStarted(AsHandle(group_));
    TerminateJobObject(AsHandle(group_), 1);
    WaitUntilEmpty(AsHandle(group_));
  } else if (!exit_code_) {
    TerminateProcess(AsHandle(handle_), 1);
  }
  Wait();
}

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

// The ending job does it.
void EndProgramsThatEndWithCaller() {}

}  // namespace sarn
