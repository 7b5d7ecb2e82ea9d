// What the run time needs of an operating system. What its plug-ins may use is in <quor/process.h>.
#pragma once

#include <quor/process.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace quor::os {

// A reserved range of addresses, with one block of memory mapped into it several times.
struct AddressSpace {
  uint8_t* base = nullptr;
  size_t bytes = 0;
  uint8_t* block = nullptr;  // One more view, outside the range.
  size_t block_bytes = 0;
};

// `view_offsets` ascend, and the views follow each other without a gap.
std::optional<AddressSpace> ReserveAddressSpace(size_t bytes, size_t block_bytes,
                                                std::span<const uint32_t> view_offsets);
void ReleaseAddressSpace(const AddressSpace& space, std::span<const uint32_t> view_offsets);

// For the part of the range below the views. Committed pages read as zero.
bool Commit(uint8_t* address, size_t bytes);
void Decommit(uint8_t* address, size_t bytes);
bool SetWritable(uint8_t* address, size_t bytes, bool writable);

// Called once. The handler returns true to retry the access; other faults are passed on.
using FaultHandler = bool (*)(uint8_t* address);
void InstallFaultHandler(FaultHandler handler);

// Loads the library `name` of that folder for good and finds `symbol` in it. On failure the result
// is null and `error` says why.
void* LoadLibrarySymbol(const std::filesystem::path& folder, const std::string& name,
                        const char* symbol, std::string& error);

// UTF-8.
std::optional<std::string> EnvironmentVariable(const std::string& name);

}  // namespace quor::os
