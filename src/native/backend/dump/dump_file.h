#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace sarn::native {

// Writes a text file with the platform's line breaks, whole or not at all; the error says why not.
bool WriteDumpText(const std::filesystem::path& path, std::string_view text,
                   std::error_code& error);

// The files of one dump or replay, in one folder. Each is written whole or not at all, and what
// could not be written is counted, with the first reason, so that the writer can say so. One
// thread at a time.
class FileBatch {
 public:
  explicit FileBatch(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }

  void Bytes(std::string_view name, std::span<const uint8_t> bytes);
  void Text(std::string_view name, std::string_view text);
  // As WritePpm takes them.
  void Picture(std::string_view name, uint32_t width, uint32_t height, uint64_t stride,
               std::span<const uint8_t> pixels);

  uint32_t written() const { return written_; }
  uint32_t missed() const { return missed_; }
  // Of the first file missed.
  const std::error_code& reason() const { return reason_; }

 private:
  void Count(bool written, const std::error_code& error);

  std::filesystem::path folder_;
  uint32_t written_ = 0;
  uint32_t missed_ = 0;
  std::error_code reason_;
};

}  // namespace sarn::native
