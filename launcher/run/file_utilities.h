#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace loader {

// 64 lower-case hexadecimal digits; empty when the file cannot be read or hashed.
std::optional<std::string> Sha256File(const std::filesystem::path& path);

// "4.7 GB", in units of 2^30 bytes.
std::string FormatGigabytes(uint64_t bytes);

bool HasSize(const std::filesystem::path& file, uint64_t size);
// The entries directly inside the folder, up to the first that cannot be listed.
std::vector<std::filesystem::path> ListFolder(const std::filesystem::path& folder);

// Removes a file or a whole folder, read-only files too. Whatever resists stays, in silence.
void RemoveAll(const std::filesystem::path& path);

struct RemovalFailure {
  std::filesystem::path path;
  std::error_code reason;
};

// Removes a folder and all that it holds, read-only files too; folders that cannot go may stay
// once they hold no file. What is still held open is tried again for up to `patience`: the tools of
// a killed launcher end a moment after it. Nothing when all went, else the first path that stays.
std::optional<RemovalFailure> RemoveFolder(
    const std::filesystem::path& folder,
    std::chrono::milliseconds patience = std::chrono::seconds{5});

// Replaces an existing file, also a read-only one. The copy can be written, whatever the source's
// mode.
[[nodiscard]] std::error_code CopyOver(const std::filesystem::path& from,
                                       const std::filesystem::path& to);

// CopyOver for every file below a folder.
[[nodiscard]] std::error_code CopyFolder(const std::filesystem::path& from,
                                         const std::filesystem::path& to);

// "a/b.so" and ".new" give "a/b.so.new".
std::filesystem::path WithSuffix(std::filesystem::path path, const char* suffix);

}  // namespace loader
