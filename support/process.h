// Starting other programs. No shell is involved: every argument arrives as it is given.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sarn {

// The Windows command line that the C run time splits back into exactly these arguments.
std::string JoinCommandLine(std::span<const std::string> arguments);

struct ProcessOptions {
  std::vector<std::string> arguments;    // UTF-8; the program's path comes first.
  std::filesystem::path working_folder;  // Empty: the caller's.
  // Replaced by the program's standard output and error. If it cannot be created, the program
  // still starts. When the program cannot be started, it says why.
  std::filesystem::path log_file;
  bool background = true;  // Below normal priority, and on Windows without a console window.
  // The program and all that it starts are ended when this process ends: on Windows however it
  // ends, also when it is killed; elsewhere when it exits, through exit() or after
  // EndProgramsThatEndWithCaller(). Terminate() then ends all that the program started, too.
  bool ends_with_caller = false;
};

// A started program. Destroying this object leaves the program running. One thread at a time.
class Process {
 public:
  // Empty when the program could not be started; errno or GetLastError() then says why.
  static std::optional<Process> Start(const ProcessOptions& options);

  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  ~Process();

  // The exit code, or nothing while the program still runs. It is not 0 when the program was
  // ended from outside or when the code cannot be read.
  std::optional<int> WaitFor(std::chrono::milliseconds limit);
  int Wait();

  // Ends the program, with ends_with_caller all that it started too, and waits until the program
  // is gone; on Windows until all are gone, and with them every handle of theirs, the log's too,
  // but for a program that never started, which Wine never ends.
  void Terminate();

 private:
  Process(intptr_t handle, intptr_t group) : handle_(handle), group_(group) {}

  intptr_t handle_;  // 0 once moved from.
  // With ends_with_caller, what holds the program and all that it starts: on Windows a job of its
  // own, elsewhere its process group. 0 without.
  intptr_t group_;
  std::optional<int> exit_code_;
};

// The system's number of this process, which no other process running beside it has.
uint32_t CurrentProcessId();

// Ends every program started with ends_with_caller that still runs, with all that it started. For
// an exit that skips the exit handlers; an ordinary exit does this by itself, and on Windows the
// system does it however this process ends. Any thread.
void EndProgramsThatEndWithCaller();

}  // namespace sarn
