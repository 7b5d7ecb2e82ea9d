#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

}  // namespace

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
  if (error == 0) error = posix_spawnp(&id, argv[0], &actions, nullptr, argv.data(), environ);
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
  return Process(id);
}

Process::~Process() {
  if (handle_ != 0) WaitFor({});
}

std::optional<int> Process::WaitFor(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (std::chrono::milliseconds pause(1); !exit_code_; pause = std::min(2 * pause, kLongestPoll)) {
    int status = 0;
    const pid_t ended = waitpid(static_cast<pid_t>(handle_), &status, WNOHANG);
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
  if (!exit_code_) kill(static_cast<pid_t>(handle_), SIGKILL);
  Wait();
}

}  // namespace sarn
