/*
 * Answers the launcher's questions about the computer by asking Windows anew at each call.
 * WindowsMachine has no state, so one shared constant instance is enough.
 */
#include <windows.h>

#include "launcher/system/machine.h"
#include "support/text.h"

namespace loader {
namespace {

constexpr DWORD kAvx2Feature = 40;

class WindowsMachine final : public Machine {
 public:
  bool HasAvx2() const override { return IsProcessorFeaturePresent(kAvx2Feature); }

  // Really loads the library, so one whose own dependencies are missing counts as not loadable.
  // The flags leave the current folder and PATH out of the search.
  bool CanLoadLibrary(std::string_view name) const override {
    HMODULE library =
        LoadLibraryExW(sarn::ToWide(name).c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library) return false;
    FreeLibrary(library);
    return true;
  }

  int ProcessorCount() const override {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
  }

  uint64_t AvailableMemoryBytes() const override {
    MEMORYSTATUSEX status{};
    // Windows rejects the structure unless its length is filled in beforehand.
    status.dwLength = sizeof(status);
    // Physical memory only, without the page file; 0 if the query fails.
    return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
  }

  std::optional<uint64_t> FreeDiskBytes(const std::filesystem::path& folder) const override {
    ULARGE_INTEGER available{};
    // The first result respects the user's disk quota, unlike the volume's total free space.
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
  }
};

}  // namespace

const Machine& ThisMachine() {
  static const WindowsMachine machine;
  return machine;
}

}  // namespace loader
