// Prints its folder and each argument in brackets, and exits with their count. "hang" hangs, "id"
// prints the process id in its place. "start" and "start-ending" and a log file start a copy of
// this program with "id hang" and that log, the second copy to end with this one, and wait until it
// has written its id.
#include <cstdio>
#include <thread>

#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

#ifdef _WIN32
#include <windows.h>
int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }
int wmain(int argc, wchar_t** argv) {
#else
#include <unistd.h>
int ProcessId() { return getpid(); }
int main(int argc, char** argv) {
#endif
  std::printf("%s:", sarn::PathToUtf8(std::filesystem::current_path().filename()).c_str());
  for (int i = 1; i < argc; ++i) {
    std::string argument = sarn::PathToUtf8(argv[i]);
    if (argument == "hang") std::this_thread::sleep_for(std::chrono::minutes(10));
    if (argument == "id") argument = std::to_string(ProcessId());
    if ((argument == "start" || argument == "start-ending") && i + 1 < argc) {
      const std::filesystem::path log = argv[++i];
      if (!sarn::Process::Start({.arguments = {sarn::PathToUtf8(argv[0]), "id", "hang"},
                                 .log_file = log,
                                 .ends_with_caller = argument == "start-ending"})) {
        return -1;
      }
      // Until the copy has written its id.
      while (sarn::ReadFileText(log).value_or("").find(']') == std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    std::printf("[%s]", argument.c_str());
    std::fflush(stdout);
  }
  return argc - 1;
}
