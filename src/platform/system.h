// The process as the operating system sees it. Callable from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace sarn::platform {

// Windows: the executable's folder. Android: the external storage path, else the current folder.
std::filesystem::path BaseFolder();

// UTF-8; empty when the variable is not set.
std::optional<std::string> EnvironmentValue(const char* name);

// Ends the process without running destructors or exit handlers, and with it the tools that it
// started. Flush the log first.
[[noreturn]] void ExitAtOnce(int exit_code);

// Android: standard error, which nobody could read there, goes unbuffered to a new file at `path`.
// Windows leaves it alone. A failure is ignored.
void KeepStandardError(const std::filesystem::path& path);

// Copies from an address that may be unmapped or protected; true when every byte could be read.
// Costs a system call.
bool ReadOwnMemory(const void* source, std::span<uint8_t> target);

// Windows: keeps the process off the efficiency cores and its timer resolution in force while its
// window is in the background. Android has no such switch.
void OptOutOfPowerThrottling(bool opt_out);

}  // namespace sarn::platform
