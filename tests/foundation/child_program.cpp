// Prints its folder and each argument in brackets, and exits with their count. "hang" hangs.
#include <cstdio>
#include <thread>

#include "support/text.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  std::printf("%s:", sarn::PathToUtf8(std::filesystem::current_path().filename()).c_str());
  for (int i = 1; i < argc; ++i) {
    const std::string argument = sarn::PathToUtf8(argv[i]);
    if (argument == "hang") std::this_thread::sleep_for(std::chrono::minutes(10));
    std::printf("[%s]", argument.c_str());
  }
  return argc - 1;
}
