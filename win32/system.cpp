#include "platform/system.h"

#include <windows.h>
// After windows.h, which it does not include.
#include <timeapi.h>

#include "support/files.h"
#include "support/text.h"

namespace sarn::platform {
namespace {

// The frame limiter's sleeps are only as precise as the system timer.
[[maybe_unused]] const MMRESULT g_timer_resolution = timeBeginPeriod(1);

// MinGW's headers predate this flag.
constexpr ULONG kIgnoreTimerResolution = 0x4;

// ReadProcessMemory alone will not do: under Wine it reads reserved pages as zeros.
bool IsAccessible(const void* address, size_t size) {
  const auto* next = static_cast<const uint8_t*>(address);
  for (const uint8_t* const end = next + size; next < end;) {
    MEMORY_BASIC_INFORMATION region;
    if (!VirtualQuery(next, &region, sizeof region) || region.State != MEM_COMMIT ||
        (region.Protect & (PAGE_NOACCESS | PAGE_GUARD))) {
      return false;
    }
    next = static_cast<const uint8_t*>(region.BaseAddress) + region.RegionSize;
  }
  return true;
}

}  // namespace

std::filesystem::path BaseFolder() { return ExecutableDir(); }

std::optional<std::string> EnvironmentValue(const char* name) {
  const std::wstring wide_name = ToWide(name);
  std::wstring value(GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0), L'\0');
  if (value.empty()) return std::nullopt;
  value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), value.size()));
  return ToUtf8(value);
}

// ExitProcess would run the libraries' destructors, after killing threads that may hold their
// locks.
void ExitAtOnce(int exit_code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_code));
  ExitProcess(static_cast<UINT>(exit_code));
}

bool ReadOwnMemory(const void* source, std::span<uint8_t> target) {
  SIZE_T copied = 0;
  return target.empty() ||
         (IsAccessible(source, target.size()) &&
          ReadProcessMemory(GetCurrentProcess(), source, target.data(), target.size(), &copied) &&
          copied == target.size());
}

void KeepStandardError(const std::filesystem::path&) {}

void OptOutOfPowerThrottling(bool opt_out) {
  PROCESS_POWER_THROTTLING_STATE state{.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION};
  if (opt_out) {
    state.ControlMask = PROCESS_POWER_THROTTLING_EXECUTION_SPEED | kIgnoreTimerResolution;
  }
  SetProcessInformation(GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof state);
}

}  // namespace sarn::platform
