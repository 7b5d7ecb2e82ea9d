/*
 * Implements the platform's system services with SDL, POSIX and Linux calls. Reading the process's
 * own memory goes through the kernel, so that a bad address yields false instead of a fault; a
 * pipe stands in where the direct call is refused.
 */
#include "platform/system.h"

#include <SDL3/SDL_system.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "support/files.h"
#include "support/process.h"

namespace sarn::platform {
namespace {

// The kernel answers a write from unreadable memory with EFAULT.
bool ReadThroughPipe(const uint8_t* source, std::span<uint8_t> target) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  size_t done = 0;
  while (done < target.size()) {
    // Each piece is read back before the next is written, so the pipe is empty and a piece of at
    // most PIPE_BUF bytes fits without blocking this one thread. With a PIPE_BUF of 4096, 10000
    // bytes go as 4096, 4096 and 1808.
    const auto size = static_cast<ssize_t>(std::min<size_t>(target.size() - done, PIPE_BUF));
    if (write(ends[1], source + done, size) != size) break;
    if (read(ends[0], &target[done], size) != size) break;
    done += size;
  }
  close(ends[0]);
  close(ends[1]);
  return done == target.size();
}

}  // namespace

std::filesystem::path BaseFolder() {
#ifdef __ANDROID__
  if (const char* storage = SDL_GetAndroidExternalStoragePath()) return storage;
#endif
  // With an error code, a failure gives an empty path instead of an exception.
  std::error_code ignored;
  return std::filesystem::current_path(ignored);
}

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void ExitAtOnce(int exit_code) {
  EndProgramsThatEndWithCaller();
  // Skips static destructors and atexit handlers, so whatever must still happen comes before it.
  _exit(exit_code);
}

bool ReadOwnMemory(const void* source, std::span<uint8_t> target) {
  const iovec local{target.data(), target.size()};
  const iovec remote{const_cast<void*>(source), target.size()};
  const ssize_t copied = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  // Emulators lack the call, and some sandboxes forbid it.
  if (copied < 0 && (errno == ENOSYS || errno == EPERM)) {
    return ReadThroughPipe(static_cast<const uint8_t*>(source), target);
  }
  // A partial copy counts as failure, though the start of `target` may already be overwritten.
  return copied == static_cast<ssize_t>(target.size());
}

void KeepStandardError(const std::filesystem::path& path) {
  CreateFolders(path.parent_path());
  // Not freopen: other threads may be printing, and its failure would close the stream.
  if (const File file = OpenFile(path, "w")) dup2(fileno(file.get()), STDERR_FILENO);
}

void OptOutOfPowerThrottling(bool) {}

}  // namespace sarn::platform
