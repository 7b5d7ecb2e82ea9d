#pragma once

#include <filesystem>
#include <memory>
#include <span>

#include "launcher/system/file.h"

namespace loader {

inline constexpr const char* kPartSuffix = ".part";

// A large file being written beside its destination, under the destination's name plus ".part".
// Unless it is committed, nothing of it stays.
class PartFile {
 public:
  // Creates the destination's folder if need be, and empties a stale temporary file.
  explicit PartFile(std::filesystem::path destination);
  ~PartFile();

  // False when the temporary file could not be created; nothing else may be called then.
  bool IsOpen() const { return file_ != nullptr; }
  const std::filesystem::path& temporary() const { return temporary_; }

  [[nodiscard]] bool Write(std::span<const uint8_t> bytes);
  // Moves the file over its destination. If that fails, the temporary file stays.
  [[nodiscard]] bool Commit();

 private:
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  std::unique_ptr<OutputFile> file_;
};

}  // namespace loader
