#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace loader {

// What the launcher needs to know of the computer. Every answer is that of the moment.
class Machine {
 public:
  virtual ~Machine() = default;

  virtual bool HasAvx2() const = 0;
  // Looks in the system's folder and the launcher's own only.
  virtual bool CanLoadLibrary(std::string_view name) const = 0;
  virtual int ProcessorCount() const = 0;
  virtual uint64_t AvailableMemoryBytes() const = 0;
  // The bytes that this user may still write on the folder's volume, if that can be learnt.
  virtual std::optional<uint64_t> FreeDiskBytes(const std::filesystem::path& folder) const = 0;
};

// The computer that the launcher runs on. Windows only.
const Machine& ThisMachine();

}  // namespace loader
