// Whole files. Nothing here throws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace sarn {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// fopen for any path. Null on failure.
File OpenFile(const std::filesystem::path& path, const char* mode);

// Empty when the file cannot be opened or read to its end, or yields fewer bytes than its size.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path);
std::optional<std::string> ReadFileText(const std::filesystem::path& path);

// Creates the folders above the file and writes it in place; true when every byte was written,
// flushed and closed without an error. The error, if any, says why not.
bool WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);
bool WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                    std::error_code& error);
bool WriteFileText(const std::filesystem::path& path, std::string_view text);

// The same, but through a temporary file named path + suffix, so that neither a failure nor a
// crash leaves a half-written file under the final name.
bool WriteThenRename(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     std::string_view suffix = ".tmp");
bool WriteThenRename(const std::filesystem::path& path, std::string_view text,
                     std::string_view suffix = ".tmp");
bool WriteThenRename(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     std::error_code& error, std::string_view suffix = ".tmp");

// Renames in one step, replacing an existing file.
std::error_code MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

// True when the folder exists afterwards.
bool CreateFolders(const std::filesystem::path& folder);
bool FileExists(const std::filesystem::path& path);
// True when a file was there and is now gone.
bool RemoveFile(const std::filesystem::path& path);

// The folder of the running program; empty when the system does not tell.
std::filesystem::path ExecutableDir();

}  // namespace sarn
