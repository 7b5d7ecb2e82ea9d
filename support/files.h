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

// Why a bounded read below gave nothing, beside the system's own errors (a missing file is
// std::errc::no_such_file_or_directory).
enum class ReadRefusal { kNotARegularFile = 1, kOverItsLimit };
// The name that std::error_code looks for, so that an error compares equal to a refusal.
std::error_code make_error_code(ReadRefusal refusal);

// A regular file of at most max_bytes, read whole. Anything else is not opened, and a larger file
// not read: a device or a FIFO may give bytes without end or never answer.
std::optional<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                    uint64_t max_bytes, std::error_code& error);
std::optional<std::string> ReadRegularFileText(const std::filesystem::path& path,
                                               uint64_t max_bytes, std::error_code& error);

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

// Where a chain of symbolic links ends, so that a write replaces the file that a link names and not
// the link; the path itself when it is no link.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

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

template <>
struct std::is_error_code_enum<sarn::ReadRefusal> : std::true_type {};
