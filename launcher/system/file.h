#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace loader {

// A file open for positioned reads, hinted as sequential. Others may read it but not change it.
class InputFile {
 public:
  // Null on failure, with the system's own wording of the cause in `reason`.
  static std::unique_ptr<InputFile> Open(const std::filesystem::path& path, std::string& reason);
  virtual ~InputFile() = default;

  // The length at the time of opening.
  virtual uint64_t Size() const = 0;
  // One system call. Returns the bytes delivered: 0 at the end of the file and on failure.
  virtual size_t ReadSome(uint64_t offset, std::span<uint8_t> buffer) = 0;
};

// A new or emptied file, written from front to back without buffering.
class OutputFile {
 public:
  // Null on failure.
  static std::unique_ptr<OutputFile> Create(const std::filesystem::path& path);
  virtual ~OutputFile() = default;

  // One system call. Returns the bytes taken: 0 on failure.
  virtual size_t WriteSome(std::span<const uint8_t> bytes) = 0;
};

// The most that one ReadSome or WriteSome may be given.
inline constexpr size_t kMaxTransferBytes = size_t{64} << 20;

// A name in the system's narrow file-name encoding, on Windows the ANSI code page. Empty when that
// lacks one of its characters.
std::optional<std::string> NarrowName(const std::filesystem::path::string_type& name);

}  // namespace loader
