/*
 * Implements the operating-system layer on Windows. A section backed by the paging file holds the
 * block and is mapped once at each view offset and once elsewhere, with plain reservations below
 * and above the views. Because the range consists of separate pieces, building it can fail halfway
 * and be tried again, and releasing it takes the same offsets to undo each piece. Write faults
 * reach the installed handler through a vectored exception handler.
 */
#include <quor/filesystem.h>
#include <windows.h>

#include <cstdlib>

#include "standin/sdk/src/os/os.h"
#include "support/files.h"
#include "support/text.h"

namespace quor::os {
namespace {

FaultHandler g_fault_handler;

LONG CALLBACK OnException(EXCEPTION_POINTERS* exception) {
  // For an access violation the first value is the kind of access, 1 for a write, and the second
  // is the address. Reads and execution go on to the next handler without a call of
  // g_fault_handler.
  constexpr ULONG_PTR kWrite = 1;
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  const bool handled = record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION &&
                       record.ExceptionInformation[0] == kWrite &&
                       g_fault_handler(reinterpret_cast<uint8_t*>(record.ExceptionInformation[1]));
  // Continuing execution repeats the faulting instruction.
  return handled ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

uint8_t* Reserve(uint8_t* address, size_t bytes) {
  return static_cast<uint8_t*>(VirtualAlloc(address, bytes, MEM_RESERVE, PAGE_NOACCESS));
}

uint8_t* MapView(HANDLE section, uint8_t* address) {
  // A size of 0 maps the whole section. With an address given, the call fails unless that place is
  // free.
  return static_cast<uint8_t*>(MapViewOfFileEx(section, FILE_MAP_WRITE, 0, 0, 0, address));
}

// A view cannot be put inside a reservation. So this finds a free range, gives it back and claims
// it piece by piece, which fails when another thread takes some of it in between.
uint8_t* TryToLayOut(HANDLE section, size_t bytes, size_t block_bytes,
                     std::span<const uint32_t> view_offsets) {
  uint8_t* base = Reserve(nullptr, bytes);
  if (!base) return nullptr;
  VirtualFree(base, 0, MEM_RELEASE);
  // The first offset must not be 0, since an empty reservation fails. For the same reason `bytes`
  // must reach beyond the last view.
  if (!Reserve(base, view_offsets.front())) return nullptr;
  // Counts the views that succeeded, so the cleanup unmaps just those.
  size_t mapped = 0;
  while (mapped < view_offsets.size() && MapView(section, base + view_offsets[mapped])) ++mapped;
  // With the last view at 0x60000000 and a block of 0x20000000 bytes, the views end at 0x80000000,
  // and the rest of `bytes` is reserved from there.
  const size_t views_end = view_offsets.back() + block_bytes;
  if (mapped == view_offsets.size() && Reserve(base + views_end, bytes - views_end)) return base;
  for (const uint32_t offset : view_offsets.first(mapped)) UnmapViewOfFile(base + offset);
  VirtualFree(base, 0, MEM_RELEASE);
  return nullptr;
}

}  // namespace

std::optional<AddressSpace> ReserveAddressSpace(size_t bytes, size_t block_bytes,
                                                std::span<const uint32_t> view_offsets) {
  // Each attempt lets the system choose a range anew.
  constexpr int kAttempts = 16;
  // The high half of the size is 0, so the block must be smaller than 4 GiB.
  const HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            static_cast<DWORD>(block_bytes), nullptr);
  if (!section) return std::nullopt;
  AddressSpace space{nullptr, bytes, MapView(section, nullptr), block_bytes};
  // Without the extra view of the block no layout is tried at all.
  for (int i = 0; space.block && !space.base && i < kAttempts; ++i) {
    space.base = TryToLayOut(section, bytes, block_bytes, view_offsets);
  }
  // The mapped views keep the section alive.
  CloseHandle(section);
  if (space.base) return space;
  UnmapViewOfFile(space.block);
  return std::nullopt;
}

void ReleaseAddressSpace(const AddressSpace& space, std::span<const uint32_t> view_offsets) {
  for (const uint32_t offset : view_offsets) UnmapViewOfFile(space.base + offset);
  // MEM_RELEASE wants the exact start of a reservation, so the upper one is released at the end of
  // the last view, as TryToLayOut placed it, and the lower one at base.
  VirtualFree(space.base + view_offsets.back() + space.block_bytes, 0, MEM_RELEASE);
  VirtualFree(space.base, 0, MEM_RELEASE);
  UnmapViewOfFile(space.block);
}

bool Commit(uint8_t* address, size_t bytes) {
  return VirtualAlloc(address, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

// The addresses stay reserved but the contents are lost, so a later Commit gives zeroed pages.
void Decommit(uint8_t* address, size_t bytes) { VirtualFree(address, bytes, MEM_DECOMMIT); }

bool SetWritable(uint8_t* address, size_t bytes, bool writable) {
  // VirtualProtect fails without a place for the old protection, even though nobody reads it here.
  DWORD previous;
  return VirtualProtect(address, bytes, writable ? PAGE_READWRITE : PAGE_READONLY, &previous);
}

void InstallFaultHandler(FaultHandler handler) {
  // Stored first, since OnException may run as soon as it is registered.
  g_fault_handler = handler;
  // The 1 puts it ahead of the vectored handlers registered so far.
  AddVectoredExceptionHandler(1, OnException);
}

void SetCurrentThreadName(const std::string& name) {
  using Describe = HRESULT WINAPI(HANDLE, PCWSTR);
  // Looked up at run time because older Windows versions lack this function. There the thread just
  // stays unnamed.
  void* describe = reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "SetThreadDescription"));
  if (!describe) return;
  reinterpret_cast<Describe*>(describe)(GetCurrentThread(), sarn::ToWide(name).c_str());
}

void* LoadLibrarySymbol(const std::filesystem::path& folder, const std::string& name,
                        const char* symbol, std::string& error) {
  const HMODULE library = LoadLibraryW((folder / (name + ".dll")).c_str());
  void* address = library ? reinterpret_cast<void*>(GetProcAddress(library, symbol)) : nullptr;
  // Belongs to whichever of the two calls failed, as GetProcAddress is skipped without a library.
  if (!address) error = "system error " + std::to_string(GetLastError());
  return address;
}

void* FindHostExport(const char* symbol) {
  // A null module name means the program itself, so exports of its DLLs are not searched.
  return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), symbol));
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  // The wide variant keeps characters that the ANSI code page lacks.
  const wchar_t* value = _wgetenv(sarn::ToWide(name).c_str());
  return value ? std::optional(sarn::ToUtf8(value)) : std::nullopt;
}

}  // namespace quor::os

namespace quor::filesystem {

std::filesystem::path GetExecutableFolder() { return sarn::ExecutableDir(); }

std::filesystem::path GetUserFolder() {
  // Without this variable, user data goes to the program's own folder.
  const wchar_t* folder = _wgetenv(L"LOCALAPPDATA");
  return folder ? folder : GetExecutableFolder();
}

}  // namespace quor::filesystem
