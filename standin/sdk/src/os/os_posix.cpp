/*
 * Implements the operating-system layer on Linux: address space, write faults, thread names,
 * libraries and environment. An in-memory file backs the block, so a write through one view shows
 * in all the others, while the rest of the range is private memory without access until Commit.
 * SetWritable and the fault handler belong together: a store to a read-only page lands in
 * OnSegmentationFault, where the installed handler decides whether it is retried.
 */
#include <dlfcn.h>
#include <pthread.h>
#include <quor/filesystem.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "standin/sdk/src/os/os.h"
#include "support/files.h"

namespace quor::os {
namespace {

// MAP_NORESERVE lets a large range be reserved without swap space being set aside for it.
constexpr int kReserve = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
constexpr int kReadWrite = PROT_READ | PROT_WRITE;

FaultHandler g_fault_handler;
struct sigaction g_previous_action;

// Turns MAP_FAILED, which is not null, into a null pointer that callers can test.
uint8_t* Map(uint8_t* address, size_t bytes, int protection, int flags, int file = -1) {
  void* result = mmap(address, bytes, protection, flags, file, 0);
  return result == MAP_FAILED ? nullptr : static_cast<uint8_t*>(result);
}

void OnSegmentationFault(int number, siginfo_t* info, void* context) {
  // The fault may interrupt code that has yet to read errno, so the handler must leave it
  // unchanged.
  const int saved_errno = errno;
  const bool handled =
      info->si_code == SEGV_ACCERR && g_fault_handler(static_cast<uint8_t*>(info->si_addr));
  errno = saved_errno;
  // Returning runs the faulting instruction again.
  if (handled) return;
  // The flag tells which of the two handler fields is valid.
  if (g_previous_action.sa_flags & SA_SIGINFO) {
    g_previous_action.sa_sigaction(number, info, context);
  } else if (g_previous_action.sa_handler != SIG_DFL && g_previous_action.sa_handler != SIG_IGN) {
    g_previous_action.sa_handler(number);
  } else {
    // An ignored signal ends up here too, since returning would only fault again. SIGSEGV is
    // blocked while this function runs, so the raised signal takes effect after it returns.
    signal(number, SIG_DFL);
    raise(number);
  }
}

}  // namespace

std::optional<AddressSpace> ReserveAddressSpace(size_t bytes, size_t block_bytes,
                                                std::span<const uint32_t> view_offsets) {
  const int file = memfd_create("guest-physical", MFD_CLOEXEC);
  if (file < 0) return std::nullopt;
  const AddressSpace space{Map(nullptr, bytes, PROT_NONE, kReserve), bytes,
                           Map(nullptr, block_bytes, kReadWrite, MAP_SHARED, file), block_bytes};
  // The file is empty until ftruncate. It may be mapped before that, but not touched.
  bool mapped = space.base && space.block && ftruncate(file, static_cast<off_t>(block_bytes)) == 0;
  for (const uint32_t offset : view_offsets) {
    // MAP_FIXED replaces that part of the reservation in place. With views at 0x40000000 and
    // 0x60000000, byte 8 of the block appears at base + 0x40000008 and base + 0x60000008.
    mapped =
        mapped && Map(space.base + offset, block_bytes, kReadWrite, MAP_SHARED | MAP_FIXED, file);
  }
  // The mappings keep the file's memory alive without the descriptor.
  close(file);
  if (mapped) return space;
  ReleaseAddressSpace(space, view_offsets);
  return std::nullopt;
}

void ReleaseAddressSpace(const AddressSpace& space, std::span<const uint32_t>) {
  // The views lie inside the range, so this one call removes them as well. Null members come from
  // a reservation that failed halfway.
  if (space.base) munmap(space.base, space.bytes);
  if (space.block) munmap(space.block, space.block_bytes);
}

bool Commit(uint8_t* address, size_t bytes) { return mprotect(address, bytes, kReadWrite) == 0; }

void Decommit(uint8_t* address, size_t bytes) {
  // A fresh mapping drops the old contents, so pages committed again read as zero. Changing the
  // protection alone would keep them.
  Map(address, bytes, PROT_NONE, kReserve | MAP_FIXED);
}

bool SetWritable(uint8_t* address, size_t bytes, bool writable) {
  return mprotect(address, bytes, writable ? kReadWrite : PROT_READ) == 0;
}

void InstallFaultHandler(FaultHandler handler) {
  // Set before the signal action, because a fault can arrive as soon as that is in place.
  g_fault_handler = handler;
  struct sigaction action{};
  action.sa_sigaction = OnSegmentationFault;
  // SA_ONSTACK uses a thread's alternate signal stack if it has one.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigaction(SIGSEGV, &action, &g_previous_action);
}

void SetCurrentThreadName(const std::string& name) {
  // Linux allows 16 bytes with the final zero and rejects longer names, so they are cut.
  constexpr size_t kLongestName = 15;
  pthread_setname_np(pthread_self(), name.substr(0, kLongestName).c_str());
}

void* LoadLibrarySymbol(const std::filesystem::path& folder, const std::string& name,
                        const char* symbol, std::string& error) {
  // RTLD_NOW makes unresolved symbols fail here and not at a later call.
  void* library = dlopen((folder / ("lib" + name + ".so")).c_str(), RTLD_NOW);
  void* address = library ? dlsym(library, symbol) : nullptr;
  if (!address) error = dlerror();
  return address;
}

void* FindHostExport(const char* symbol) { return dlsym(RTLD_DEFAULT, symbol); }

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace quor::os

namespace quor::filesystem {

std::filesystem::path GetExecutableFolder() { return sarn::ExecutableDir(); }

std::filesystem::path GetUserFolder() {
  // The data folder set by the user comes first, then the usual one under HOME, and without either
  // the program's own folder.
  if (const auto data = os::EnvironmentVariable("XDG_DATA_HOME")) return *data;
  const auto home = os::EnvironmentVariable("HOME");
  return home ? std::filesystem::path(*home) / ".local/share" : GetExecutableFolder();
}

}  // namespace quor::filesystem
