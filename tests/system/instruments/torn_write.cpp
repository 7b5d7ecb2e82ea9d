// Preloaded into the host and its tools, this kills them in the middle of a write: half of the
// bytes reach the file. The write is the TEAR_COUNT-th of a process to a path that contains
// TEAR_PATH.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

bool IsFatal(std::FILE* file) {
  static std::atomic<int> writes = 0;
  std::error_code ignored;
  const std::string path =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fileno(file)), ignored);
  return path.find(std::getenv("TEAR_PATH")) != std::string::npos &&
         ++writes == std::atoi(std::getenv("TEAR_COUNT"));
}

}  // namespace

extern "C" [[gnu::visibility("default")]] size_t fwrite(const void* data, size_t size, size_t count,
                                                        std::FILE* file) {
  static const auto real_fwrite = reinterpret_cast<decltype(&fwrite)>(dlsym(RTLD_NEXT, "fwrite"));
  if (!IsFatal(file)) return real_fwrite(data, size, count, file);
  real_fwrite(data, 1, size * count / 2, file);
  std::fflush(file);
  kill(getsid(0), SIGKILL);  // The tests start the host in a session of its own.
  return raise(SIGKILL);
}
