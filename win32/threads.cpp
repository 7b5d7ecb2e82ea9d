#include "platform/threads.h"

#include <windows.h>

#include "support/text.h"

namespace sarn::platform {
namespace {

constexpr size_t kLongestName = 63;

// Thread descriptions came with Windows 10 1607.
template <typename Function>
Function* FindKernelFunction(const char* name) {
  const FARPROC address = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(address));
}

}  // namespace

int64_t CurrentThreadId() { return GetCurrentThreadId(); }

std::string CurrentThreadName() {
  std::string name;
  wchar_t* description = nullptr;
  const auto get = FindKernelFunction<HRESULT(HANDLE, wchar_t**)>("GetThreadDescription");
  if (get && SUCCEEDED(get(GetCurrentThread(), &description))) {
    name = ToUtf8(description).substr(0, kLongestName);
    LocalFree(description);
  }
  return name.empty() ? "t" + std::to_string(CurrentThreadId()) : name;
}

void SetCurrentThreadName(const std::string& name) {
  if (const auto set =
          FindKernelFunction<HRESULT(HANDLE, const wchar_t*)>("SetThreadDescription")) {
    set(GetCurrentThread(), ToWide(name).c_str());
  }
}

void LowerCurrentThreadPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

void PinToLowerProcessors() {}
void PinToUpperProcessors() {}

}  // namespace sarn::platform
