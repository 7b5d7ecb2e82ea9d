#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "support/files.h"
#include "support/process.h"

namespace sarn {
namespace {

constexpr int kBackgroundNiceness = 5;
constexpr int kSignalExitCodes = 128;
constexpr std::chrono::milliseconds kLongestPoll(10);

// Returns an error number. The function is looked up by name because Android has it only from
// version 14 on, and the host, which sets no working folder, must load on older phones.
int AddWorkingFolder(posix_spawn_file_actions_t& actions, const std::filesystem::path& folder) {
  if (folder.empty()) return 0;
  using AddChdir = int (*)(posix_spawn_file_actions_t*, const char*);
  const auto add_chdir =
      reinterpret_cast<AddChdir>(dlsym(RTLD_DEFAULT, "posix_spawn_file_actions_addchdir_np"));
  return add_chdir ? add_chdir(&actions, folder.c_str()) : ENOSYS;
}

// The process groups of the programs that end with this process, each until its program is reaped:
// then its number may come to name another process. Never destroyed, for the exit handler and for
// the threads that still run while it does.
struct EndingGroups {
  std::mutex mutex;
  std::set<pid_t> groups;
  bool ended = false;
};

EndingGroups& Ending() {
  static EndingGroups* const ending = [] {
    std::atexit(EndProgramsThatEndWithCaller);
    return new EndingGroups;
  }();
  return *ending;
}

// A program that ends with this process leads a process group of its own, which holds all that it
// starts.
int Spawn(pid_t& id, char* const* argv, const posix_spawn_file_actions_t& actions, bool own_group) {
  if (!own_group) return posix_spawnp(&id, argv[0], &actions, nullptr, argv, environ);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  EndingGroups& ending = Ending();
  int error = ENOTRECOVERABLE;  // This process is ending.
  {
    const std::lock_guard lock(ending.mutex);
    if (!ending.ended) error = posix_spawnp(&id, argv[0], &actions, &attributes, argv, environ);
    if (error == 0) ending.groups.insert(id);
  }
  posix_spawnattr_destroy(&attributes);
  return error;
}

// waitpid() without waiting. A program's group is forgotten as it is reaped.
pid_t Reap(pid_t id, int& status, bool own_group) {
  if (!own_group) return waitpid(id, &status, WNOHANG);
  EndingGroups& ending = Ending();
  const std::lock_guard lock(ending.mutex);
  const pid_t ended = waitpid(id, &status, WNOHANG);
  if (ended != 0) ending.groups.erase(id);
  return ended;
}

}  // namespace

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

void EndProgramsThatEndWithCaller() {
  EndingGroups& ending = Ending();
  const std::lock_guard lock(ending.mutex);
  ending.ended = true;
  for (const pid_t group : ending.groups) kill(-group, SIGKILL);
}

std::optional<Process> Process::Start(const ProcessOptions& options) {
  if (options.arguments.empty()) return std::nullopt;
  std::vector<char*> argv;
  argv.reserve(options.arguments.size() + 1);
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const File log = options.log_file.empty() ? nullptr : OpenFile(options.log_file, "wb");
  if (log) {
    posix_spawn_file_actions_adddup2(&actions, fileno(log.get()), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(log.get()), STDERR_FILENO);
  }
  pid_t id = 0;
  int error = AddWorkingFolder(actions, options.working_folder);
  if (error == 0) error = Spawn(id, argv.data(), actions, options.ends_with_caller);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    if (log) {
      std::fprintf(log.get(), "Could not start %s: error %d: %s\n", argv[0], error,
                   std::strerror(error));
    }
    errno = error;
    return std::nullopt;
  }
  if (options.background) setpriority(PRIO_PROCESS, id, kBackgroundNiceness);
  return Process(id, options.ends_with_caller ? id : 0);
}

Process::~Process() {
  if (handle_ != 0) WaitFor({});
}

std::optional<int> Process::WaitFor(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (std::chrono::milliseconds pause(1); !exit_code_; pause = std::min(2 * pause, kLongestPoll)) {
    int status = 0;
    const pid_t ended = Reap(static_cast<pid_t>(handle_), status, group_ != 0);
    if (ended > 0) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalExitCodes + WTERMSIG(status);
    } else if (ended < 0) {
      exit_code_ = 1;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(pause);
    }
  }
  return exit_code_;
}

void Process::Terminate() {
  if (!exit_code_)
    kill(group_ != 0 ? -static_cast<pid_t>(group_) : static_cast<pid_t>(handle_), SIGKILL);
  Wait();
}

}  // namespace sarn
